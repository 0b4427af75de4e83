// Every kernel set this build has, against the same tables and the same
// scalar references.
#include "kernels/kernels.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "combine/day_line.h"
#include "combine/time_stamp.h"
#include "fields/numeric_input.h"

namespace corvane {
namespace {

using PassLine = bool (*)(const char*, std::size_t, char*, std::size_t, char, PassedLine*);
using MarkBytes = ByteMarks (*)(const char*, std::size_t, char);
using PairTimesOf = PairTimes (*)(const char*, const char*);
using ReadPair = PairShape (*)(const char*, const char*, const HourStamps&, ValueEnd, ValueEnd, ValueEnd,
                               DayValues*);
using DayUnitsOf = DayTexts (*)(const DayValues&, DayUnits*);

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

ByteMarks reference_marks(const char* field, std::size_t length, char mark) {
  ByteMarks marks = {0, 0};
  for (std::size_t i = 0; i < length && i < 128; ++i) {
    if (field[i] != mark) continue;
    if (i < 64) marks.low |= std::uint64_t{1} << i;
    else marks.high |= std::uint64_t{1} << (i - 64);
  }
  return marks;
}

// The pass against the plain reading of the same 96 bytes: the first line
// feed among the pending ones, one CR before it dropped, the field the line's
// bytes then blanks, the marks those of the filled field.
void check_pass(PassLine pass, const std::string& bytes, std::size_t pending, std::size_t length) {
  ASSERT_GE(bytes.size(), kPassBytes);
  ASSERT_LE(pending, bytes.size());
  char field[kPaddedFieldRoom];
  std::memset(field, '?', sizeof field);
  PassedLine line = {0, 0, {0, 0}};
  const bool taken = pass(bytes.data(), pending, field, length, ',', &line);
  const std::size_t feed = bytes.find('\n');  // past the pending bytes, none
  std::size_t count = feed;
  if (count != std::string::npos && count > 0 && bytes[count - 1] == '\r') --count;
  // A line of Ctrl-Z alone is left to the general way, which ends the file there.
  const bool expected = feed != std::string::npos && feed < pending && !(count == 1 && bytes[0] == '\x1a');
  ASSERT_EQ(taken, expected) << "pending " << pending << ", length " << length;
  if (!taken) {
    EXPECT_EQ(std::string(field, sizeof field), std::string(sizeof field, '?'));
    return;
  }
  std::string want = bytes.substr(0, count < length ? count : length);
  want.resize(length, ' ');
  ASSERT_EQ(line.feed, feed);
  ASSERT_EQ(line.count, count);
  ASSERT_EQ(std::string(field, length), want) << "length " << length;
  const ByteMarks marks = reference_marks(want.data(), length, ',');
  ASSERT_EQ(line.marks.low, marks.low) << "length " << length;
  ASSERT_EQ(line.marks.high, marks.high) << "length " << length;
}

void check_line_pass(PassLine pass) {
  // Every line length and place of the feed, with and without a CR, every
  // field length, with commas and line feed look-alikes around them.
  // Also with bytes all below 0x80, save one at 0x80 or above past the line
  // in some.
  std::mt19937 random(23);
  const std::string alphabet = "0123456789,.,-\r\x0b\x09 \x1a,\xff\x8a";
  const std::string below_0x80 = "0123456789,.,-\r\x0b\x09 \x1a,\x7f";
  for (std::size_t count = 0; count <= 96; ++count) {
    for (int kind = 0; kind < 4; ++kind) {
      const int cr = kind % 2;
      const std::string& source = kind < 2 ? alphabet : below_0x80;
      std::string bytes(kPassBytes, 'x');
      for (char& c : bytes) c = source[random() % source.size()];
      if (kind == 3 && count + 1 < kPassBytes) bytes[count + 1 + random() % (kPassBytes - count - 1)] = '\x80';
      if (count < kPassBytes) bytes[count] = '\n';
      if (cr && count > 0) bytes[count - 1] = '\r';
      if (count == static_cast<std::size_t>(1 + cr) && random() % 2) bytes[0] = '\x1a';
      for (std::size_t i = count + 1; i < kPassBytes; ++i)
        if (random() % 4 == 0) bytes[i] = '\n';  // later lines
      for (std::size_t length = 16; length <= 96; length += 1)
        check_pass(pass, bytes, kPassBytes, length);
      // Fewer bytes pending than the line needs, or just enough.
      for (std::size_t pending : {std::size_t{1}, count, count + 1, count + 2})
        if (pending >= 1 && pending <= kPassBytes) check_pass(pass, bytes, pending, 90);
    }
  }
  // Lines longer than the pass: their line feed past it, pending or not;
  // with any bytes, with none of a line feed's value or below (the usual
  // pass's own long lines), and with one such past the first 64.
  const std::string printable = "0123456789,.,-+ x\xff\x8a";
  for (std::size_t count : {96, 97, 98, 100, 111, 112, 113, 120, 127, 128, 129, 143, 144, 145, 182, 200, 4000}) {
    for (int kind = 0; kind < 6; ++kind) {
      const bool cr = kind % 2 != 0;
      const std::string& source = kind < 2 ? alphabet : printable;
      std::string bytes(count + 1 + 20, 'x');
      for (char& c : bytes) c = source[random() % source.size()];
      if (kind >= 4) bytes[64 + random() % 32] = '\x0b';
      for (std::size_t i = 0; i < count; ++i)
        if (bytes[i] == '\n') bytes[i] = ',';
      bytes[count] = '\n';
      if (cr) bytes[count - 1] = '\r';
      for (std::size_t length : {16, 64, 90, 96}) {
        check_pass(pass, bytes, bytes.size(), length);
        check_pass(pass, bytes, count, length);
        check_pass(pass, bytes, count + 1, length);
      }
    }
  }
}

// Record lines of the usual length (63 to 95 bytes), all below 0x80, with
// bytes next to the line feed's, the comma's and 0x80 in value, and half of
// them none of the line feed's value or below in their first 64; then the
// same lines with one byte at each place of the 96 changed to 0x80 or above,
// or to a line feed, which send them another way.
void check_usual_lines(PassLine pass) {
  std::mt19937 random(64);
  const std::string alphabet = "0123456789,.,-+ \x0b\x0c\x7f\x01\x09\x2b\x2d";
  auto random_bytes = [&](std::size_t size, bool usual_head) {
    std::string bytes(size, 'x');
    for (std::size_t i = 0; i < size; ++i) {
      do bytes[i] = alphabet[random() % alphabet.size()];
      while (usual_head && i < 64 && bytes[i] <= '\n');
    }
    return bytes;
  };
  for (std::size_t count = 63; count < kPassBytes; ++count) {
    for (int kind = 0; kind < 4; ++kind) {
      const bool cr = kind % 2 != 0;
      std::string bytes = random_bytes(kPassBytes, kind >= 2);
      bytes[count] = '\n';
      if (cr) bytes[count - 1] = '\r';
      for (std::size_t i = count + 1; i < kPassBytes; ++i)
        if (random() % 8 == 0) bytes[i] = '\n';
      for (std::size_t length : {16, 64, 90, 95}) check_pass(pass, bytes, kPassBytes, length);
      for (std::size_t at = 0; at < kPassBytes; ++at) {
        for (char other : {'\x80', '\xac', '\xff', '\n'}) {
          std::string changed = bytes;
          changed[at] = other;
          check_pass(pass, changed, kPassBytes, 90);
        }
      }
    }
  }
  // Lines longer than the pass, the first 96 bytes all below 0x80 and no
  // line feed among them: their line feed pending or not.
  for (std::size_t count : {96, 97, 103, 104, 111, 112, 127, 182}) {
    for (int cr = 0; cr < 2; ++cr) {
      std::string bytes = random_bytes(count + 1 + 16, true);
      for (std::size_t i = 0; i < count; ++i)
        if (bytes[i] == '\n') bytes[i] = ',';
      bytes[count] = '\n';
      if (cr) bytes[count - 1] = '\r';
      for (std::size_t length : {16, 64, 90, 95}) {
        check_pass(pass, bytes, bytes.size(), length);
        check_pass(pass, bytes, count, length);
      }
    }
  }
}

void check_mark_bytes(MarkBytes mark_bytes) {
  std::mt19937 random(7);
  for (std::size_t length = 0; length <= 128; ++length) {
    // Exactly `length` bytes on the heap: a read past them is caught by the sanitizers.
    std::string text(length, ' ');
    for (char& c : text) c = ",a,\n-"[random() % 5];
    const std::unique_ptr<char[]> field(new char[length == 0 ? 1 : length]);
    std::memcpy(field.get(), text.data(), length);
    const ByteMarks got = mark_bytes(field.get(), length, ',');
    const ByteMarks want = reference_marks(text.data(), length, ',');
    ASSERT_EQ(got.low, want.low) << length;
    ASSERT_EQ(got.high, want.high) << length;
  }
}

// Columns 1-7 of a line, read as the integer fields they are.
PairTimes reference_times(const std::string& first, const std::string& second) {
  auto one = [](const std::string& line, TimeDigits* t) {
    const IntegerField offset = read_integer_field({line.data(), 2}, 2);
    const IntegerField millis = read_integer_field({line.data() + 2, 5}, 5);
    *t = {offset.value, millis.value};
    return offset.valid && millis.valid;
  };
  PairTimes times;
  const bool a = one(first, &times.first);
  const bool b = one(second, &times.second);
  times.digits = a && b;
  return times;
}

const HourStamps kHour = {hour_start(200, 13), hour_start(200, 12), 7, 59};

void check_pair_times(PairTimesOf pair_times, ReadPair read_pair) {
  const HourStamps& hour = kHour;
  const std::string field = "xx12.5,";
  auto check = [&](const std::string& first, const std::string& second) {
    const PairTimes got = pair_times(first.data(), second.data());
    const PairTimes want = reference_times(first, second);
    // Only digits are taken; a time of another shape is the field reader's.
    const bool all_digits = first.find_first_not_of("0123456789") >= 7 && second.find_first_not_of("0123456789") >= 7;
    ASSERT_EQ(got.digits, all_digits) << first << " / " << second;
    DayValues values = {};
    const ValueEnd usual = {field.data(), 6, 4};
    const PairShape shape = read_pair(first.data(), second.data(), hour, usual, usual, usual, &values);
    ASSERT_EQ(shape, all_digits ? PairShape::usual : PairShape::other_times) << first << " / " << second;
    if (!all_digits) return;
    ASSERT_TRUE(want.digits);
    EXPECT_EQ(got.first.minute_offset, want.first.minute_offset) << first;
    EXPECT_EQ(got.first.milliseconds, want.first.milliseconds) << first;
    EXPECT_EQ(got.second.minute_offset, want.second.minute_offset) << second;
    EXPECT_EQ(got.second.milliseconds, want.second.milliseconds) << second;
    const double primary = stamp_in_hour(hour.primary_start, hour.primary_minute + want.first.minute_offset,
                                         want.first.milliseconds);
    const double secondary = stamp_in_hour(hour.secondary_start, hour.secondary_minute + want.second.minute_offset,
                                           want.second.milliseconds);
    ASSERT_EQ(bits(values.primary_stamp), bits(primary)) << first;
    ASSERT_EQ(bits(values.secondary_stamp), bits(secondary)) << second;
  };
  // Every byte in every one of the eight columns of either line.
  for (int column = 0; column < 8; ++column) {
    for (int byte = 0; byte < 256; ++byte) {
      std::string line = "5912345,";
      line[static_cast<std::size_t>(column)] = static_cast<char>(byte);
      check(line, "0000000,");
      check("9999999x", line);
    }
  }
  std::mt19937 random(11);
  for (int i = 0; i < 20000; ++i) {
    char a[9];
    char b[9];
    auto time = [&](char* out) {
      std::snprintf(out, 9, "%02u%05u", static_cast<unsigned>(random() % 100), static_cast<unsigned>(random() % 100000));
    };
    time(a);
    time(b);
    check(std::string(a) + ",", std::string(b) + "A");
  }
}

// The three fields of one call against read_real_field; true when taken.
bool check_values(ReadPair read_pair, const std::string& f2, const std::string& f9, const std::string& f8) {
  // Each field ends before the comma at byte 20 of its own line; the line's
  // bytes before the field are digits, which the field must not take in.
  auto line = [](const std::string& text) { return std::string(20 - text.size(), '7') + text + ",zz"; };
  const std::string l2 = line(f2), l9 = line(f9), l8 = line(f8);
  DayValues values = {};
  const PairShape shape = read_pair("0112345,", "0223456,", kHour, {l2.data(), 20, f2.size()},
                                    {l9.data(), 20, f9.size()}, {l8.data(), 20, f8.size()}, &values);
  EXPECT_NE(shape, PairShape::other_times);
  if (shape != PairShape::usual) return false;
  auto read = [](const std::string& text) {
    const RealField r = read_real_field({text.data(), static_cast<std::int32_t>(text.size())}, 6, 1);
    EXPECT_TRUE(r.valid) << text;
    return r.value;
  };
  EXPECT_EQ(bits(values.secondary_field2), bits(read(f2))) << f2;
  EXPECT_EQ(bits(values.primary_field9), bits(read(f9))) << f9;
  EXPECT_EQ(bits(values.primary_field8), bits(read(f8))) << f8;
  return true;
}

void check_pair_values(ReadPair pair_values) {
  // Every value of the short shape, in each of the three places.
  for (int whole = 0; whole <= 9999; ++whole) {
    for (int last = 0; last <= 9; ++last) {
      const std::string text = std::to_string(whole) + "." + std::to_string(last);
      const std::string other = std::to_string(9999 - whole) + "." + std::to_string(9 - last);
      ASSERT_TRUE(check_values(pair_values, text, other, "1.5")) << text;
      ASSERT_TRUE(check_values(pair_values, other, "0.0", text)) << text;
    }
  }
  // The shorter ones: a point and a digit, one digit, nothing.
  for (const char* text : {".5", "7", "", "0"}) ASSERT_TRUE(check_values(pair_values, text, text, text)) << text;
  // Anything else is left to the field readers; what is taken reads as they read it.
  std::mt19937 random(5);
  const std::string alphabet = "0123456789.. -+eEx";
  for (int i = 0; i < 200000; ++i) {
    std::string text(random() % 7, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    const bool taken = check_values(pair_values, "12.5", text, "3.0");
    const bool usual = text.find_first_not_of("0123456789.") == std::string::npos &&
                       (text.find('.') == std::string::npos ? text.size() <= 1
                                                            : text.find('.') == text.size() - 2 &&
                                                                  text.find('.') == text.rfind('.'));
    ASSERT_EQ(taken, usual) << '"' << text << '"';
  }
}

void check_day_units(DayUnitsOf day_units) {
  std::mt19937_64 random(2024);
  std::uniform_real_distribution<double> time(-120.0, 1100.0);
  std::uniform_real_distribution<double> value(-1100.0, 11000.0);
  std::uniform_int_distribution<long long> eighths(-100000, 100000);
  int decided = 0;
  const int kLines = 200000;
  for (int i = 0; i < kLines; ++i) {
    double v[5];
    for (int k = 0; k < 5; ++k) {
      switch (i % 4) {
        case 0: v[k] = k < 2 ? time(random) : value(random); break;
        case 1: v[k] = static_cast<double>(eighths(random)) / (k < 2 ? 128.0 : 8.0); break;  // halves
        case 2: v[k] = k < 2 ? std::round(time(random) * 1e6) / 1e6 + 5e-7 : std::round(value(random)) + 0.05; break;
        default: v[k] = std::bit_cast<double>(static_cast<std::uint64_t>(random())); break;
      }
    }
    const DayValues values = {v[0], v[1], v[2], v[3], v[4]};
    DayUnits got;
    const DayTexts texts = day_units(values, &got);
    if (texts == DayTexts::undecided) continue;
    ++decided;
    DayUnits want;
    ASSERT_TRUE(day_image::units_one_by_one(values, &want)) << v[0] << ' ' << v[1] << ' ' << v[2];
    for (int k = 0; k < 5; ++k) ASSERT_EQ(got.units[k], want.units[k]) << v[k];
    ASSERT_EQ(texts == DayTexts::positive, day_image::positive(want));
  }
  EXPECT_GT(decided, kLines / 10);  // many of the first kind
  // Values at the edges of the positive texts and of the rounding, each in
  // every column of an otherwise usual line.
  const double edges[] = {0.0, -0.0, 1.0, 0.999999, 0.9999995, 0.99999949, 999.9999995, 999.9999994, 1000.0,
                          0.05, 0.04, 0.95, 9999.95, 9999.94, 10000.0, -0.05, 0x1p31, -0x1p31, 0x1p51, -0x1p51,
                          0x1p52, -0x1.8p52 / 10 - 0.1, -0x1.8p52 / 1e6 - 1e-6, 1e300, -1e300, HUGE_VAL, -HUGE_VAL,
                          std::nan(""), -std::nan(""), 5e-324, 429.4967295,
                          // units of 2^16 + 1 and 2^29 + 10^6 and their neighbours
                          6553.5, 6553.6, 6553.7, 537.870911, 537.870912, 537.870913,
                          // 1/512 and 1/256 of a unit off a half, either side
                          1.25 + 1 / 5120.0, 1.25 - 1 / 5120.0, 1.25 + 1 / 2560.0, 1.25 - 1 / 2560.0,
                          200.5000005 + 1 / 512e6, 200.5000005 - 1 / 512e6, 200.5000005 + 1 / 256e6};
  for (int k = 0; k < 5; ++k) {
    for (double edge : edges) {
      double v[5] = {200.541667, 200.541678, 271.5, 12.5, 271.0};
      v[k] = edge;
      const DayValues values = {v[0], v[1], v[2], v[3], v[4]};
      DayUnits got;
      const DayTexts texts = day_units(values, &got);
      DayUnits want;
      const bool settled = day_image::units_one_by_one(values, &want);
      if (texts == DayTexts::undecided) continue;
      ASSERT_TRUE(settled) << k << ' ' << edge;
      for (int j = 0; j < 5; ++j) ASSERT_EQ(got.units[j], want.units[j]) << k << ' ' << edge;
      ASSERT_EQ(texts == DayTexts::positive, day_image::positive(want)) << k << ' ' << edge;
    }
  }
  // The usual line is decided.
  DayUnits u;
  EXPECT_EQ(day_units({200.541667, 200.541678, 271.5, 12.5, 271.0}, &u), DayTexts::positive);
}

void check_nearest_int(std::int32_t (*nearest_int)(double)) {
  const double halves[] = {0.5, 1.5, 2.5, -0.5, -1.5, -2.5, 1e6 + 0.5, 999999.5, 0.49999999999999994, -7.5};
  for (double y : halves) ASSERT_EQ(nearest_int(y), static_cast<std::int32_t>(std::nearbyint(y))) << y;
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> any(-0x1p30, 0x1p30);
  for (int i = 0; i < 100000; ++i) {
    const double y = any(random);
    ASSERT_EQ(nearest_int(y), static_cast<std::int32_t>(std::nearbyint(y))) << y;
  }
  for (double y : {0x1p30, -0x1p31 - 4, 1e300, -HUGE_VAL, std::nan("")})
    ASSERT_GE(std::fabs(static_cast<double>(nearest_int(y))), 0x1p30) << y;
}

void check_lowest_bit(std::size_t (*lowest_bit)(std::uint64_t)) {
  for (int k = 0; k < 64; ++k) {
    ASSERT_EQ(lowest_bit(std::uint64_t{1} << k), static_cast<std::size_t>(k));
    ASSERT_EQ(lowest_bit(~std::uint64_t{0} << k), static_cast<std::size_t>(k));
  }
  std::mt19937_64 random(5);
  for (int i = 0; i < 10000; ++i) {
    const std::uint64_t bits = random() | std::uint64_t{1} << 63;
    ASSERT_EQ(lowest_bit(bits), static_cast<std::size_t>(std::countr_zero(bits))) << bits;
  }
}

#define CORVANE_KERNEL_SET_TESTS(set)                                                               \
  TEST(Kernels_##set, LinePassReadsAsThePlainReading) { check_line_pass(&kernels::set::pass_line); } \
  TEST(Kernels_##set, UsualLinesPassAsThePlainReading) { check_usual_lines(&kernels::set::pass_line); } \
  TEST(Kernels_##set, AnyLengthPassReadsAsThePlainReading) {                                        \
    check_line_pass(&kernels::set::pass_line_any_length);                                           \
    check_usual_lines(&kernels::set::pass_line_any_length);                                         \
  }                                                                                                 \
  TEST(Kernels_##set, MarkBytesMarksEveryByteOfTheValue) { check_mark_bytes(&kernels::set::mark_bytes); } \
  TEST(Kernels_##set, PairTimesReadAsTheIntegerFields) {                                            \
    check_pair_times(&kernels::set::pair_times, &kernels::set::read_pair);                        \
  }                                                                                                 \
  TEST(Kernels_##set, PairValuesReadAsTheRealFields) { check_pair_values(&kernels::set::read_pair); } \
  TEST(Kernels_##set, DayUnitsAreThoseRoundedOneByOne) { check_day_units(&kernels::set::day_units); } \
  TEST(Kernels_##set, NearestIntRoundsHalvesToEven) { check_nearest_int(&kernels::set::nearest_int); } \
  TEST(Kernels_##set, LowestBitIsTheCountOfTrailingZeros) { check_lowest_bit(&kernels::set::lowest_bit); }

CORVANE_FOR_EACH_KERNEL_SET(CORVANE_KERNEL_SET_TESTS)

}  // namespace
}  // namespace corvane
