#include "fields/numeric_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <string_view>

namespace corvane {
namespace {

FieldWindow window_of(std::string_view text) { return {text.data(), static_cast<std::int32_t>(text.size())}; }

std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }

struct IntegerCase {
  std::string_view text;
  int width;
  std::int32_t value;
};

TEST(NumericInputTest, IntegerFields) {
  const IntegerCase cases[] = {
      {"07", 2, 7},        {" 7", 2, 7},       {"7 ", 2, 7},         {"  ", 2, 0},
      {"-5", 2, -5},       {"+5", 2, 5},       {"- ", 2, 0},         {"1,", 2, 1},
      {",5", 2, 0},        {"", 2, 0},         {"7", 2, 7},          {"123", 2, 12},
      {"12345", 5, 12345}, {"1 2 3", 5, 123},  {"  -12", 5, -12},    {"1,999", 5, 1},
      {"  - 4", 5, -4},    {"0512345", 2, 5},  {"12345,a", 5, 12345}, {"2345,", 5, 2345},
      {"2147483647", 10, 2147483647},           {"-2147483648", 11, -2147483647 - 1},
      {"00000000000000000000042", 23, 42},
  };
  for (const IntegerCase& c : cases) {
    const IntegerField field = read_integer_field(window_of(c.text), c.width);
    EXPECT_TRUE(field.valid) << "'" << c.text << "' width " << c.width;
    EXPECT_EQ(field.value, c.value) << "'" << c.text << "' width " << c.width;
  }
}

TEST(NumericInputTest, InvalidIntegerFields) {
  const IntegerCase cases[] = {
      {"ab", 2, 0},    {"1a", 2, 0},    {"\t1", 2, 0},   {"1\t", 2, 0},        {"12.5 ", 5, 0},
      {"1e3  ", 5, 0}, {"+-1", 5, 0},   {"1-", 2, 0},    {"2147483648", 10, 0}, {"-2147483649", 11, 0},
      {"99999999999999999999", 20, 0},  {" \n", 2, 0},
  };
  for (const IntegerCase& c : cases) {
    const IntegerField field = read_integer_field(window_of(c.text), c.width);
    EXPECT_FALSE(field.valid) << "'" << c.text << "' width " << c.width << " gave " << field.value;
    EXPECT_EQ(field.value, 0) << "'" << c.text << "' width " << c.width;
  }
}

struct RealCase {
  std::string_view text;
  int width;
  double value;
};

const double kInfinity = std::numeric_limits<double>::infinity();
const double kNaN = std::bit_cast<double>(0xFFF8000000000000ULL);

TEST(NumericInputTest, RealFields) {
  const RealCase cases[] = {
      {"12.5", 6, 12.5},
      {"125", 6, 12.5},
      {"-3.2", 6, -3.2},
      {"-32", 6, -3.2},
      {"1234.56", 6, 1234.5},
      {"123456", 6, 12345.6},
      {"", 6, 0.0},
      {"   ", 6, 0.0},
      {"-", 6, 0.0},
      {".", 6, 0.0},
      {",", 6, 0.0},
      {".5", 6, 0.5},
      {"5.", 6, 5.0},
      {"-0", 6, -0.0},
      {"-0.000", 6, -0.0},
      {"1 2", 6, 1.2},
      {"1.5E2", 6, 150.0},
      {"1.5e2", 6, 150.0},
      {"1.5D2", 6, 150.0},
      {"1.5q2", 6, 150.0},
      {"1.5+2", 6, 150.0},
      {"15E2", 6, 150.0},
      {"15E", 6, 1.5},
      {"15E+", 6, 1.5},
      {"1.5-2", 6, 0.015},
      {"1.5 - 2", 8, 0.015},
      {"1.5E -2", 8, 0.015},
      {"E5", 6, 0.0},
      {"-E5", 6, 0.0},
      {"-0E5", 6, -0.0},
      {"++1", 6, 0.0},  // an empty mantissa, then a sign-started exponent
      {"-+", 6, 0.0},
      {"1E-999", 6, 0.0},
      {"-1E-999", 7, -0.0},
      {"\t12.5", 6, 12.5},
      {"\n\v\f\r 7", 6, 0.7},
      {"12,5", 6, 1.2},
      // Shapes of the usual short field, read in one pass.
      {"12345678", 8, 1234567.8},
      {"1234.567", 8, 1234.567},
      {"-999999.", 8, -999999.0},
      // The same shapes without their point, one implied decimal.
      {"5", 6, 0.5},
      {"-5", 6, -0.5},
      {"  -07", 6, -0.7},
      {"-12345678", 9, -1234567.8},
      {"123456789", 9, 12345678.9},
      {"1234567", 6, 12345.6},
      {"-.5", 6, -0.5},
      {"+7", 6, 0.7},
      {"- 5", 6, -0.5},
      {" -0.0", 6, -0.0},
      {"12.5  ", 6, 12.5},
      {"1.2 3", 6, 1.23},
      {"  .", 6, 0.0},
      {"00000.", 6, 0.0},
      {"-3.2,rest", 6, -3.2},
      {"1234567.8", 9, 1234567.8},
      {"-1234567.8", 10, -1234567.8},
      {"12345678.9", 10, 12345678.9},
      {"12.5,", 6, 12.5},
      {"1 2.5", 6, 12.5},
      {"0.0", 6, 0.0},
      {"-0.0", 6, -0.0},
      {"   Inf", 6, kInfinity},
      {"  -inf", 6, -kInfinity},
      {"  +INF", 6, kInfinity},
      {"Infinity", 8, kInfinity},
      {"-iNfInItY", 9, -kInfinity},
      {"Inf,xyz", 6, kInfinity},
      {"   NaN", 6, kNaN},
      {"   Infxyz", 6, kInfinity},  // the word ends the field at its width
      // A comma ends the field wherever the scan stands.
      {"1E5,9", 6, 1e4},
      {"1E,5", 6, 0.1},
      {"1.5E-1,", 8, 0.15},
      {" -,5", 6, 0.0},
      {"  -nan", 6, kNaN},
      // Wider fields: exact rounding at the edges of the double range.
      {"4.9E-324", 8, 4.9406564584124654e-324},
      {"-2.4E-324", 9, -0.0},
      {"2.5E-324", 8, 4.9406564584124654e-324},
      {"2.2250738585072011E-308", 23, 2.2250738585072009e-308},
      {"1.7976931348623157E308", 22, 1.7976931348623157e308},
      {"1.79769313486231580E308", 23, 1.7976931348623157e308},
      {"9007199254740993.0", 18, 9007199254740992.0},
      {"9007199254740995.0", 18, 9007199254740996.0},
      {"0.1", 3, 0.1},
      {"1E000000000000000005", 20, 1e4},
      {"1E-99999999999999999999", 23, 0.0},
      {"0E99999999999999999999", 22, 0.0},
      {"000000000000000000000000000000000000012.5", 41, 12.5},
  };
  for (const RealCase& c : cases) {
    const RealField field = read_real_field(window_of(c.text), c.width, 1);
    EXPECT_TRUE(field.valid) << "'" << c.text << "' width " << c.width;
    EXPECT_EQ(bits(field.value), bits(c.value)) << "'" << c.text << "' width " << c.width << " gave " << field.value;
  }
}

TEST(NumericInputTest, ImpliedDecimalPlacesFollowTheArgument) {
  EXPECT_EQ(read_real_field(window_of("125"), 6, 0).value, 125.0);
  EXPECT_EQ(read_real_field(window_of("125"), 6, 3).value, 0.125);
  EXPECT_EQ(read_real_field(window_of("125E1"), 6, 3).value, 1.25);
  EXPECT_EQ(read_real_field(window_of("12.5"), 6, 3).value, 12.5);
  EXPECT_EQ(read_real_field(window_of("125"), 6, -2).value, 12500.0);
  EXPECT_EQ(read_real_field(window_of("1"), 6, 23).value, 1e-23);  // past the powers of ten kept exact
}

TEST(NumericInputTest, InvalidRealFields) {
  const RealCase cases[] = {
      {"abc", 6, 0},     {"1.2.3", 6, 0},    {"12.5\t", 6, 0},  {"1_000", 6, 0},   {"1\t2", 6, 0},
      {"-\t1", 6, 0},    {"9E+999", 6, 0},   {"18E308", 6, 0},  {"Inf", 6, 0},     {"NaN", 6, 0},
      {"Infin", 5, 0},   {"Infx", 4, 0},     {"Inf ", 4, 0},    {"In", 2, 0},      {"Na", 2, 0},
      {"1Inf", 4, 0},    {".Inf", 4, 0},     {"1E5+", 6, 0},    {"1E.5", 6, 0},    {"1.E5.", 6, 0},
      {"1E+-5", 6, 0},   {"1+-5", 6, 0},     {"1+E5", 6, 0},    {"1E5E", 6, 0},    {"1.2x", 6, 0},
      {"1E99999999999999999999", 22, 0},     {"1.7976931348623159E308", 22, 0},
      {"..", 6, 0},      {"1\xB5" "2", 6, 0},  {"1 .2.", 6, 0},   {"1:2", 6, 0},     {"1/2", 6, 0},
      // The short field's tail behind a character it does not take.
      {"1-2.5", 6, 0},   {"--1.5", 6, 0},    {"1\t2.5", 6, 0},  {"+-1.5", 6, 0},   {"1.2.5", 6, 0},
  };
  for (const RealCase& c : cases) {
    const RealField field = read_real_field(window_of(c.text), c.width, 1);
    EXPECT_FALSE(field.valid) << "'" << c.text << "' width " << c.width << " gave " << field.value;
    EXPECT_EQ(bits(field.value), bits(0.0)) << "'" << c.text << "' width " << c.width;
  }
}

// A record line of kLine bytes on the heap, so that a read outside it shows
// under the address sanitizer, with `field` placed from index `at`. Digits
// fill the rest: a field must not take them from before its start.
constexpr std::size_t kLine = 90;

std::unique_ptr<char[]> line_with(std::string_view field, std::size_t at) {
  auto line = std::make_unique<char[]>(kLine);
  std::fill(line.get(), line.get() + kLine, '7');
  std::copy(field.begin(), field.end(), line.get() + at);
  return line;
}

// Calls `check` with every field of up to `longest` characters made of
// `characters`.
template <class Check>
void for_each_field(std::string_view characters, int longest, Check check) {
  const int base = static_cast<int>(characters.size());
  std::string field;
  for (int length = 0; length <= longest; ++length) {
    int count = 1;
    for (int k = 0; k < length; ++k) count *= base;
    for (int code = 0; code < count; ++code) {
      field.clear();
      for (int k = 0, rest = code; k < length; ++k, rest /= base)
        field += characters[static_cast<std::size_t>(rest % base)];
      check(field, length);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// The inline reader of the record lines' value fields gives what the general
// reader gives, value bits and validity, for every field of up to six
// characters over the characters it tells apart (and a few it must not take
// for them), at the first column a value field can start at and at the end of
// the line, and in windows longer than the field.
TEST(NumericInputTest, ValueFieldsReadAsTheGeneralReader) {
  constexpr std::string_view kCharacters = " -.,059=+\xFF";
  int fast_shaped = 0;
  for_each_field(kCharacters, 6, [&](const std::string& field, int length) {
    const int extra = length == 6 ? 3 : 0;  // a window past the width
    for (std::size_t at : {std::size_t{7}, kLine - 1 - static_cast<std::size_t>(length + extra)}) {
      const auto line = line_with(field, at);
      for (int window_length : {length, length + extra}) {
        const FieldWindow window = {line.get() + at, window_length};
        const RealField expected = read_real_field(window, 6, 1);
        const RealField got = read_value_field(window, 6);
        ASSERT_EQ(got.valid, expected.valid) << "'" << field << "' in " << window_length;
        ASSERT_EQ(bits(got.value), bits(expected.value)) << "'" << field << "' in " << window_length;
      }
    }
    fast_shaped += length >= 3 && field[static_cast<std::size_t>(length - 2)] == '.';
  });
  EXPECT_GT(fast_shaped, 10000);
}

// Two fields read at once give what each gives alone, whichever of the two
// leaves the short path: every field of up to five characters over the
// characters the reader tells apart, beside usual and unusual partners.
TEST(NumericInputTest, ValueFieldPairsReadAsEachAlone) {
  constexpr std::string_view kCharacters = " -.,059=+";
  constexpr std::string_view kPartners[] = {"359.9", "  12.3", "-4.5", "1 2.3", "12.5,", "", "=4.5", "9999.9"};
  for_each_field(kCharacters, 5, [&](const std::string& field, int length) {
    const auto line = line_with(field, 7);
    const FieldWindow window = {line.get() + 7, length};
    const RealField alone = read_value_field(window, 6);
    for (std::string_view partner : kPartners) {
      const auto partner_line = line_with(partner, kLine - partner.size());
      const FieldWindow other = {partner_line.get() + kLine - partner.size(),
                                 static_cast<std::int32_t>(partner.size())};
      const RealField other_alone = read_value_field(other, 6);
      for (bool first : {true, false}) {
        const RealFieldPair got = first ? read_value_fields(window, other) : read_value_fields(other, window);
        const RealField mine = first ? got.first : got.second;
        const RealField theirs = first ? got.second : got.first;
        ASSERT_EQ(mine.valid, alone.valid) << "'" << field << "' beside '" << partner << "'";
        ASSERT_EQ(bits(mine.value), bits(alone.value)) << "'" << field << "' beside '" << partner << "'";
        ASSERT_EQ(theirs.valid, other_alone.valid) << "'" << partner << "' beside '" << field << "'";
        ASSERT_EQ(bits(theirs.value), bits(other_alone.value)) << "'" << partner << "' beside '" << field << "'";
      }
    }
  });
}

// Both ways of making a value from its digits, on every value the short path
// takes: digits before the point in bytes 2-5, the last one in byte 7.
TEST(NumericInputTest, ValueFieldDigitsMakeTheirTenth) {
  for (std::uint64_t whole = 0; whole <= 9999; ++whole) {
    std::uint64_t word = 0;
    for (std::uint64_t rest = whole, k = 5; k >= 2; rest /= 10, --k) word |= (rest % 10) << (8 * k);
    for (std::uint64_t last = 0; last <= 9; ++last) {
      const double expected = static_cast<double>(whole * 10 + last) / 10.0;
      const std::uint64_t digits = word | last << 56;
      ASSERT_EQ(bits(numeric_detail::value_field_value(digits)), bits(expected)) << whole << "." << last;
    }
  }
}

// The usual fields and their neighbours; `width` here is the window's length.
TEST(NumericInputTest, ValueFields) {
  const RealCase cases[] = {
      {"  12.3", 6, 12.3},  {" -4.5", 5, -4.5},   {"359.9", 5, 359.9},   {"9999.9", 6, 9999.9},
      {"-999.9", 6, -999.9}, {"1.5", 3, 1.5},     {"-0.0", 4, -0.0},     {"  0.0", 5, 0.0},
      {"0 12.3", 6, 12.3},  {"1 2.3", 5, 12.3},   {"- 4.5", 5, -4.5},    {"12.34567", 8, 12.345},
      {"  -7.0", 6, -7.0},  {"11.5,9", 6, 11.5},  {"5", 1, 0.5},         {"", 0, 0.0},
      {"4.5-", 4, 4.5},     {"12.5", 2, 1.2},
  };
  for (const RealCase& c : cases) {
    const auto line = line_with(c.text, 7);
    const RealField field = read_value_field({line.get() + 7, c.width}, 6);
    EXPECT_TRUE(field.valid) << "'" << c.text << "'";
    EXPECT_EQ(bits(field.value), bits(c.value)) << "'" << c.text << "' gave " << field.value;
  }
  for (std::string_view text : {"0-1.5", "--4.5", "=4.5", "+-4.5", "1.2.3", "\xFF" "1.5"}) {
    const auto line = line_with(text, 7);
    const FieldWindow window = {line.get() + 7, static_cast<std::int32_t>(text.size())};
    EXPECT_FALSE(read_value_field(window, 6).valid) << "'" << text << "'";
  }
  // Another width: the general reader's field.
  const auto line = line_with("  12.3", 7);
  EXPECT_EQ(bits(read_value_field({line.get() + 7, 6}, 4).value), bits(1.2));
}

double reference(const std::string& clean) { return std::strtod(clean.c_str(), nullptr); }

// Fields of up to 6 digits with every notation the reader takes, against the C
// library's conversion of the same digits and power of ten.
TEST(NumericInputTest, ShortFieldsRoundExactly) {
  std::mt19937_64 random(0x636f7276);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  int compared = 0;
  int overflowing = 0;
  for (int round = 0; round < 300000; ++round) {
    std::string text;
    std::string clean;
    if (pick(0, 9) == 0) text += '\t';
    int sign = pick(0, 2);
    if (sign == 1) text += '+';
    if (sign == 2) {
      text += '-';
      clean += '-';
    }
    int count = pick(1, 6);
    int point = pick(0, 1) ? pick(0, count) : -1;
    for (int i = 0; i < count; ++i) {
      if (i == point) text += '.';
      char digit = static_cast<char>('0' + pick(0, 9));
      text += digit;
      clean += digit;
    }
    if (point == count) text += '.';
    int exponent = 0;
    if (pick(0, 3) != 0) {
      exponent = pick(-400, 400);
      std::string written = std::to_string(std::abs(exponent));
      if (pick(0, 3) == 0) written.insert(0, static_cast<std::size_t>(pick(1, 3)), '0');
      if (pick(0, 2) == 0) {
        text += exponent < 0 ? '-' : '+';  // a sign starts the exponent
      } else {
        text += "EeDdQq"[pick(0, 5)];
        if (exponent < 0) {
          text += '-';
        } else if (pick(0, 1)) {
          text += '+';
        }
      }
      text += written;
    }
    int fraction_digits = point < 0 ? 1 : count - point;
    clean += 'e';
    clean += std::to_string(exponent - fraction_digits);
    for (int blanks = pick(0, 3); blanks > 0; --blanks) {
      std::size_t at = static_cast<std::size_t>(pick(text[0] == '\t' ? 1 : 0, static_cast<int>(text.size())));
      text.insert(at, 1, ' ');
    }
    int width = static_cast<int>(text.size());
    switch (pick(0, 2)) {
      case 0: break;
      case 1: width = std::max(width + pick(0, 4), 12); break;  // filled with blanks
      case 2: text += ",9,"; width += 3; break;                 // a comma ends it
    }
    double expected = reference(clean);
    if (std::isinf(expected)) {
      ++overflowing;
      continue;
    }
    const RealField field = read_real_field(window_of(text), width, 1);
    ASSERT_TRUE(field.valid) << "'" << text << "' width " << width;
    ASSERT_EQ(bits(field.value), bits(expected)) << "'" << text << "' width " << width << " against " << clean;
    ++compared;
  }
  RecordProperty("compared", compared);
  std::printf("compared %d short fields exactly (%d overflowing ones skipped)\n", compared, overflowing);
  EXPECT_GT(compared, 200000);
}

// Fields far wider than the reader keeps digits for, including exact halfway
// points between neighbouring doubles, where only the last digit decides.
TEST(NumericInputTest, LongFieldsRoundExactly) {
  std::mt19937_64 random(0x6e756d);
  int compared = 0;
  auto check = [&](const std::string& text, const std::string& clean) {
    const RealField field = read_real_field(window_of(text), static_cast<int>(text.size()), 1);
    ASSERT_TRUE(field.valid) << text;
    ASSERT_EQ(bits(field.value), bits(reference(clean))) << text;
    ++compared;
  };
  for (int round = 0; round < 3000; ++round) {
    std::uint64_t pattern = random() & 0x7FEFFFFFFFFFFFFFULL;
    if (round % 3 == 0) pattern &= 0x000FFFFFFFFFFFFFULL;  // subnormal
    double low = std::bit_cast<double>(pattern);
    double high = std::nextafter(low, kInfinity);
    long double middle = (static_cast<long double>(low) + high) / 2;  // exact in 64 bits
    char digits[1400];
    std::snprintf(digits, sizeof digits, "%.1250Le", middle);
    std::string tie = digits;  // d.ddd...e-XXX, exact
    std::size_t e = tie.find('e');
    std::string mantissa = tie.substr(0, e);
    std::string power = tie.substr(e + 1);
    check(mantissa + "E" + power, tie);
    double rounded = read_real_field(window_of(mantissa + "E" + power), static_cast<int>(tie.size()), 1).value;
    EXPECT_EQ(bits(rounded) & 1, 0u) << "a tie goes to the even neighbour: " << tie;
    std::string above = mantissa + "1";
    check(above + "E" + power, above + "e" + power);
    EXPECT_EQ(bits(read_real_field(window_of(above + "E" + power), static_cast<int>(above.size() + power.size() + 1), 1)
                       .value),
              bits(high));
    // No point: the implied decimal place applies to the whole digit string.
    std::string whole = mantissa.substr(0, 1) + mantissa.substr(2);
    std::size_t last = whole.find_last_not_of('0');
    whole.resize(last + 1);
    if (random() & 1) whole.back() = static_cast<char>(whole.back() - 1);
    int shift = std::stoi(power) - static_cast<int>(whole.size() - 1) + 1;
    check(whole + "E" + std::to_string(shift), whole + "e" + std::to_string(shift - 1));
  }
  RecordProperty("compared", compared);
  std::printf("compared %d long fields exactly\n", compared);
}

// Plain decimal fields of 7 to 15 digits, as wide loggers write them: the
// point anywhere or implied, blanks and a sign before them.
TEST(NumericInputTest, WideDecimalFieldsRoundExactly) {
  std::mt19937_64 random(0x77696465);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int round = 0; round < 100000; ++round) {
    std::string text(static_cast<std::size_t>(pick(0, 2)), ' ');
    std::string clean;
    const int sign = pick(0, 2);
    if (sign != 0) text += sign == 1 ? '+' : '-';
    if (sign == 2) clean += '-';
    const int count = pick(7, 15);
    const int point = pick(0, 3) == 0 ? -1 : pick(0, count);
    const int decimals = pick(0, 3);
    std::string digits;
    for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + pick(0, 9));
    if (point < 0) {
      text += digits;
      clean += digits + "e-" + std::to_string(decimals);
    } else {
      text += digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
      clean += digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
    }
    const RealField field = read_real_field(window_of(text), static_cast<int>(text.size()), decimals);
    ASSERT_TRUE(field.valid) << text;
    ASSERT_EQ(bits(field.value), bits(reference(clean))) << "'" << text << "' decimals " << decimals;
  }
}

}  // namespace
}  // namespace corvane
