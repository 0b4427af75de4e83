// The value text kernel of every set against the field reader, and the
// blank time columns against the integer field reader.
#include "kernels/kernels.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>
#include <string>

#include "combine/stream_record.h"
#include "fields/numeric_input.h"

namespace corvane {
namespace {

using PlainNumberOf = bool (*)(const char*, std::size_t, kernels::PlainNumber*);

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// `text` as a window at byte 8 of a line-like buffer (bytes before it and
// after it `around`), read by the kernel and by read_real_field. Returns
// whether the kernel took it; when it did, the values agree bit for bit and
// the reader found the field valid.
bool agrees(PlainNumberOf plain_number, const std::string& text, char around = '7',
            PlainNumberOf plain_digits = nullptr) {
  char line[32];
  std::memset(line, around, sizeof line);
  std::memcpy(line + 8, text.data(), text.size());
  const FieldWindow window = {line + 8, static_cast<std::int32_t>(text.size())};
  kernels::PlainNumber number;
  const std::size_t n = text.size() < kValueTextMost ? text.size() : kValueTextMost;
  const RealField expected = read_real_field(window, 6, 1);
  // The common text's kernel takes a part of those the full one takes.
  kernels::PlainNumber digits;
  if (plain_digits != nullptr && plain_digits(line + 8, n, &digits)) {
    EXPECT_TRUE(expected.valid) << "'" << text << "'";
    EXPECT_EQ(bits(kernels::value_of(digits)), bits(expected.value)) << "'" << text << "'";
    EXPECT_TRUE(plain_number(line + 8, n, &number)) << "'" << text << "'";
  }
  if (!plain_number(line + 8, n, &number)) return false;
  EXPECT_TRUE(expected.valid) << "'" << text << "'";
  EXPECT_EQ(bits(kernels::value_of(number)), bits(expected.value)) << "'" << text << "'";
  return true;
}

void check_value_texts(PlainNumberOf plain_number, PlainNumberOf plain_digits) {
  // Texts it takes: blanks, a sign, digits with one point anywhere, blanks after.
  for (const char* text : {"", "12.5", "125", "-3.2", "-32", "1234.56", "123456", "   ", "-", "+", ".5", "5.", "-0",
                           "-0.0", "  -.5", "+7", "1", "12", " 1.5", "11.652089", "271.10784", "0.0000", "999999",
                           "99999.9", "-9999.9", ".", "-.", " .", "  12 ", "12.  ", "-     ", "000001", "10.34897967",
                           "  271.1", " -89.7", "  0.71", "+1.1315", "-0.7829", "      ", "1.2   "})
    EXPECT_TRUE(agrees(plain_number, text, '7', plain_digits)) << "'" << text << "'";
  // Texts it leaves to the reader: blanks among digits, exponents, words,
  // tabs, commas, a second point or sign, other characters.
  for (const char* text : {"1 2", "1.5E2", "1.5+2", "1.5-2", "15E2", "Inf", "   Inf", "  -inf", "   NaN", "abc",
                           "1.2.3", "12.5\t", "\t12.5", "1_000", "--5", "+-5", "0-5", "1,5", ",5", "- 5", "1. 5",
                           "0 12", "12 3", "\x80" "1.5", "1.5\xb9"}) {
    const std::string t = text;
    EXPECT_FALSE(agrees(plain_number, t)) << "'" << t << "'";
  }
  EXPECT_FALSE(agrees(plain_number, std::string("1\0" "2", 3)));
  // Whatever stands around the window does not count.
  for (char around : {'\0', ' ', '-', '.', '9', ',', '\xff'})
    for (const char* text : {"", "5", "-5", " .5", "12.34", "-123.4"}) EXPECT_TRUE(agrees(plain_number, text, around));

  // Random texts of 0 to 9 characters of the notation's letters and a few
  // others: where the kernel takes one, it reads as the reader does, and it
  // takes every text of blanks, a sign, digits and one point.
  std::mt19937_64 random(23);
  const std::string letters = "0123456789      ..--++eEd\t,x";
  int taken = 0;
  for (int i = 0; i < 300000; ++i) {
    std::string text(random() % 10, ' ');
    for (char& c : text) c = letters[random() % letters.size()];
    taken += agrees(plain_number, text, static_cast<char>(random()), plain_digits);
  }
  EXPECT_GT(taken, 30000);
  std::uniform_int_distribution<int> digit(0, 9);
  for (int i = 0; i < 100000; ++i) {
    std::string number;
    const int digits = 1 + static_cast<int>(random() % 8);
    for (int k = 0; k < digits; ++k) number += static_cast<char>('0' + digit(random));
    // Characters inserted one by one (GCC 12 warns of an overlap for a text in a Release build).
    if (random() % 4 != 0) number.insert(number.begin() + static_cast<long>(random() % (number.size() + 1)), '.');
    if (random() % 3 == 0) number.insert(number.begin(), random() % 2 ? '-' : '+');
    number.insert(0, std::string(random() % 3, ' '));
    ASSERT_TRUE(number.size() > 6 || agrees(plain_number, number, '7', plain_digits)) << "'" << number << "'";
    if (number.size() > 6) agrees(plain_number, number, '7', plain_digits);
  }
}

#define CORVANE_VALUE_TEXT_TESTS(set)                                                   \
  TEST(ValueText_##set, ReadsAsTheFieldReader) {                                    \
    check_value_texts(&kernels::set::plain_number, &kernels::set::plain_digits);       \
  }

CORVANE_FOR_EACH_KERNEL_SET(CORVANE_VALUE_TEXT_TESTS)

using ReadValues = bool (*)(kernels::ValueText, kernels::ValueText, kernels::ValueText, DayValues*);

// Blanks, a sign just before a digit, digits with at most one point, nothing after.
bool is_plain(const std::string& text) {
  std::size_t k = text.find_first_not_of(' ');
  if (k == std::string::npos) return true;
  if ((text[k] == '-' || text[k] == '+') && k + 1 < text.size() && text[k + 1] >= '0' && text[k + 1] <= '9') ++k;
  bool point = false;
  for (; k < text.size(); ++k) {
    if (text[k] == '.' && !point) {
      point = true;
    } else if (text[k] < '0' || text[k] > '9') {
      return false;
    }
  }
  return true;
}

// Three texts as a pair's value fields, each in a line-like buffer at byte 8
// (bytes around it random), read by read_values and each by read_real_field.
// Returns whether read_values took them; when it did, every value agrees bit
// for bit and the reader found every field valid. Every set takes three
// plain texts (is_plain in their first 6 characters).
bool values_agree(ReadValues read_values, const std::string (&texts)[3], std::mt19937_64& random) {
  char lines[3][32];
  kernels::ValueText fields[3];
  RealField expected[3];
  bool plain = true;
  for (int k = 0; k < 3; ++k) {
    for (char& c : lines[k]) c = static_cast<char>(random());
    std::memcpy(lines[k] + 8, texts[k].data(), texts[k].size());
    const std::size_t n = texts[k].size() < kValueTextMost ? texts[k].size() : kValueTextMost;
    fields[k] = {lines[k] + 8 + n, n};
    expected[k] = read_real_field({lines[k] + 8, static_cast<std::int32_t>(texts[k].size())}, 6, 1);
    plain &= is_plain(texts[k].substr(0, n));
  }
  DayValues values{};
  const bool taken = read_values(fields[0], fields[1], fields[2], &values);
  const std::string shown = "'" + texts[0] + "' '" + texts[1] + "' '" + texts[2] + "'";
  EXPECT_TRUE(taken || !plain) << shown;
  if (!taken) return false;
  const double read[3] = {values.secondary_field2, values.primary_field9, values.primary_field8};
  for (int k = 0; k < 3; ++k) {
    EXPECT_TRUE(expected[k].valid) << shown;
    EXPECT_EQ(bits(read[k]), bits(expected[k].value)) << shown << " field " << k;
  }
  return true;
}

void check_read_values(ReadValues read_values) {
  std::mt19937_64 random(29);
  // Each text with two plain ones, in each place.
  const char* plain[] = {"", "12.5", "125", "-3.2", "-32", "123456", "   ", ".5", "5.", "-0", "-0.0", "-0.5",
                         "+7", "1", " 1.5", "11.652089", "271.10784", "0.0000", "999999", "99999.9", "-9999.9", ".",
                         " .", "000001", "  271.1", " -89.7", "  0.71", "+1.1315", "-0.7829", "      ", "12.34567890",
                         "+0.5", "0", "00.000"};
  const char* others[] = {"1 2", "1.5E2", "15E2", "   Inf", "  -inf", "   NaN", "1.2.3", "12.5\t", "\t12.5",
                          "--5", "+-5", "0-5", "- 5", "1. 5", "12 ", "12.  ", "-", "+", "-.", "-.5", "  -",
                          ("\x80" "1.5"), "1.5\xb9", "5-"};
  int taken = 0;
  for (const char* text : plain) {
    for (int at = 0; at < 3; ++at) {
      std::string texts[3] = {"  12.3", "7", "-45.6"};
      texts[at] = text;
      EXPECT_TRUE(values_agree(read_values, texts, random)) << "'" << text << "'";
    }
  }
  for (const char* text : others) {
    for (int at = 0; at < 3; ++at) {
      std::string texts[3] = {"0.5", "359.9", "  -1.0"};
      texts[at] = text;
      taken += values_agree(read_values, texts, random);
    }
  }
  // Random texts, half of them numbers with blanks, a sign and a point:
  // where taken, as the reader reads them.
  const std::string letters = "0123456789      ..--++eE\t,x";
  for (int i = 0; i < 100000; ++i) {
    std::string texts[3];
    for (std::string& text : texts) {
      if (random() % 2 == 0) {
        text.assign(random() % 10, ' ');
        for (char& c : text) c = letters[random() % letters.size()];
        continue;
      }
      text.assign(random() % 8, ' ');
      for (char& c : text) c = static_cast<char>('0' + random() % 10);
      if (random() % 4 != 0) text.insert(random() % (text.size() + 1), 1, '.');
      if (random() % 3 == 0) text.insert(0, 1, random() % 2 ? '-' : '+');
      text.insert(0, random() % 3, ' ');
    }
    taken += values_agree(read_values, texts, random);
  }
  EXPECT_GT(taken, 10000);
}

#define CORVANE_READ_VALUES_TESTS(set) \
  TEST(ValueText_##set, ThreeValuesReadAsTheFieldReader) { check_read_values(&kernels::set::read_values); }

CORVANE_FOR_EACH_KERNEL_SET(CORVANE_READ_VALUES_TESTS)

// Time columns with blanks: where blanks_as_zeros takes them, the kernel's
// reading of the zeros is read_record_time's of the blanks; it takes every
// line whose blanks stand only before each field's digits.
TEST(ValueText, BlankTimeColumnsReadAsTheIntegerFields) {
  std::mt19937_64 random(5);
  const std::string letters = "0123456789     -+x\t";
  int taken = 0;
  for (int i = 0; i < 200000; ++i) {
    char line[16];
    for (char& c : line) c = letters[random() % letters.size()];
    if (random() % 2 == 0) {
      // Blanks for leading zeros only.
      for (int k = 0; k < 7; ++k) line[k] = static_cast<char>('0' + random() % 10);
      std::memset(line, ' ', random() % 3);
      std::memset(line + 2, ' ', random() % 6);
    }
    std::uint64_t zeros = 0;
    const bool took = kernels::blanks_as_zeros(kernels::load_word(line), &zeros);
    const RecordTime expected = read_record_time(line);
    bool leading_only = true;
    for (auto [first, last] : {std::pair{0, 2}, std::pair{2, 7}}) {
      bool digit = false;
      for (int k = first; k < last; ++k) {
        if (line[k] >= '0' && line[k] <= '9') digit = true;
        else if (line[k] != ' ' || digit) leading_only = false;
      }
    }
    ASSERT_EQ(took, leading_only) << std::string(line, 8);
    if (!took) continue;
    ++taken;
    char digits[8];
    kernels::store_word(digits, zeros);
    ASSERT_EQ(digits[7], line[7]);
    const RecordTime read = read_record_time(digits);
    ASSERT_TRUE(expected.valid && read.valid);
    ASSERT_EQ(read.minute_offset, expected.minute_offset) << std::string(line, 8);
    ASSERT_EQ(read.milliseconds, expected.milliseconds) << std::string(line, 8);
  }
  EXPECT_GT(taken, 50000);
}

}  // namespace
}  // namespace corvane
