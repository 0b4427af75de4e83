/*
 * Checks how the run settings file ship.inp is read, and the list scanner beneath it. read_from
 * writes the file into a temporary directory, makes that the working directory and calls
 * read_settings, so each case sees only its own file. The refusal test opens the settings
 * connection itself and calls read_open_settings to see the line, column and text it reports. The
 * NumberList tests call scan_number_line directly, with targets and a wanted count, and check both
 * the status and what lands in the targets. One of them compares random reals against strtod.
 */
#include "run/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include "files/connection.h"
#include "files/connection_numbers.h"
#include "run/number_list.h"
#include "temp_dir.h"

namespace corvane {
namespace {

using testing::ScopedCwd;
using testing::TempDir;

// The three values read_settings takes, in file order, from the lines after the prefixes.
struct Expected {
  int first_day, last_day, year;
};

// read_settings reads from the working directory, so cwd points there for the call. Because cwd is
// declared after dir, it is destroyed before dir.
RunSettings read_from(const std::string& content) {
  TempDir dir;
  dir.write("ship.inp", content);
  ScopedCwd cwd(dir.path());
  return read_settings();
}

TEST(Settings, NumberLinesGiveTheseSettings) {
  struct Case {
    const char* numbers;  // the lines after the two prefix lines
    Expected expected;
  };
  // The days come from one read wanting two values, and the year from a fresh read wanting one. So
  // in "123,125,4\n7" the 4 left on the days line is dropped and the year is 7. A null (nothing
  // between commas, or a comma opening a new line) leaves 0, and a slash ends the read. "r*c"
  // repeats c, and "r*" repeats a null. Reals truncate toward zero, and exponents may use E, D or
  // Q. Blank lines are skipped, and text after the wanted values is never read.
  const Case cases[] = {
      {"123 125\n4\n", {123, 125, 4}},
      {"123\n125\n4\n", {123, 125, 4}},
      {"123,125,4\n7\n", {123, 125, 7}},
      {"2*100\n4\n", {100, 100, 4}},
      {",125\n4\n", {0, 125, 4}},
      {"123,,125\n4\n", {123, 0, 4}},
      {"123 /\n4\n", {123, 0, 4}},
      {"5/\n4\n", {5, 0, 4}},
      {"1.9 3.2\n4\n", {1, 3, 4}},
      {"-2.7 5E2\n.5\n", {-2, 500, 0}},
      {"1.5d1 2q0\n4e0\n", {15, 2, 4}},
      {"\n123 125\n\n4\n", {123, 125, 4}},
      {" \t\n123\t125\r\n4\r\n", {123, 125, 4}},
      {"123 ,  125\n4\n", {123, 125, 4}},
      {"123,\n125\n4\n", {123, 125, 4}},
      {"123\n,125\n4\n", {123, 0, 4}},
      {"2*\n4\n", {0, 0, 4}},
      {"2*, 9\n4\n", {0, 0, 4}},
      {"3*7\n4\n", {7, 7, 4}},
      {"+12 -2147483648\n2147483647\n", {12, -2147483648, 2147483647}},
      {"1 2 garbage ignored\n4 and more\nnever read: x\n", {1, 2, 4}},
      {"1 2\n1E-999\n", {1, 2, 0}},
  };
  for (const Case& c : cases) {
    RunSettings s = read_from(std::string("/data/gps/m\n/data/gyro/s\n") + c.numbers);
    EXPECT_EQ(s.first_day, c.expected.first_day) << c.numbers;
    EXPECT_EQ(s.last_day, c.expected.last_day) << c.numbers;
    EXPECT_EQ(s.year, c.expected.year) << c.numbers;
  }
}

TEST(Settings, PrefixesKeepTheirTextAndTrimOnlyTrailingBlanks) {
  RunSettings s = read_from("/data/gps/m\n/data/gyro/s   \n1 1\n4\n");
  // The primary text has 11 characters. The secondary's three trailing blanks are trimmed, which
  // leaves 12.
  EXPECT_EQ(s.primary_prefix_length, 11);
  EXPECT_EQ(s.secondary_prefix_length, 12);
  // The prefix is a 100-character field, blank-filled past its text: 11 characters plus 89 blanks.
  EXPECT_EQ(std::string(s.primary_prefix, 100), "/data/gps/m" + std::string(89, ' '));

  // A 130-character line keeps only its first 100 characters, and a line of blanks counts as
  // length 0.
  s = read_from(std::string(130, 'q') + "\n" + "          \n1 1\n4\n");
  EXPECT_EQ(s.primary_prefix_length, 100);
  EXPECT_EQ(s.secondary_prefix_length, 0);

  // Leading blanks and the inner tab are kept and only the trailing blanks go: "  lead\tin g" is
  // 2+4+1+2+1+1 = 11 characters. The empty second line gives 0.
  s = read_from("  lead\tin g  \n\n1 1\n4\n");
  EXPECT_EQ(s.primary_prefix_length, 11);
  EXPECT_EQ(std::string(s.primary_prefix, 11), "  lead\tin g");
  EXPECT_EQ(s.secondary_prefix_length, 0);
}

TEST(NumberList, ErrorsNameSyntaxOrConversion) {
  struct Case {
    const char* line;
    ListStatus status;
  };
  // Malformed tokens are syntax errors. These include a zero or negative repeat count, and a sign,
  // point or exponent letter with no digits. Tokens that scan but do not fit 32 bits are
  // conversion errors, and the test expects "12-3" and "1.5-3" among them too.
  const Case cases[] = {
      {"12a 13", ListStatus::syntax_error},
      {"x", ListStatus::syntax_error},
      {"1.2.3 4", ListStatus::syntax_error},
      {"1E2E3 4", ListStatus::syntax_error},
      {"E5 4", ListStatus::syntax_error},
      {"'5' 4", ListStatus::syntax_error},
      {"T 4", ListStatus::syntax_error},
      {"(1,2)", ListStatus::syntax_error},
      {"0*5 4", ListStatus::syntax_error},
      {"-2*5 4", ListStatus::syntax_error},
      {"- 4", ListStatus::syntax_error},
      {". 4", ListStatus::syntax_error},
      {"5E 4", ListStatus::syntax_error},
      {"99999999999 1", ListStatus::conversion_error},
      {"2147483648 1", ListStatus::conversion_error},
      {"12-3 1", ListStatus::conversion_error},
      {"1.5-3 1", ListStatus::conversion_error},
      {"3E9 1", ListStatus::conversion_error},
      {"1E999 1", ListStatus::conversion_error},
  };
  for (const Case& c : cases) {
    std::int32_t a = 0, b = 0;
    NumberList list;
    list.targets[0] = &a;
    list.targets[1] = &b;
    list.wanted = 2;
    EXPECT_EQ(scan_number_line(c.line, list), c.status) << c.line;
  }
}

// Reals are rounded to the nearest double first, then truncated: the edges of
// 32 bits and digit strings longer than a double holds.
TEST(NumberList, RealsRoundThenTruncate) {
  struct Case {
    const char* line;
    ListStatus status;
    std::int32_t value;
  };
  // 2147483647.9 truncates to the largest int32 and -2147483648.9 to the smallest. Leading zeros
  // do not count against the range. Integers of 19 or 20 digits are refused rather than wrapped.
  // -1Q-400 underflows to 0, while 1D400 is refused.
  const Case cases[] = {
      {"2147483647.9", ListStatus::complete, 2147483647},
      {"-2147483648.9", ListStatus::complete, -2147483647 - 1},
      {"2147483648.0", ListStatus::conversion_error, 0},
      {"2147483647.99999999999999999999", ListStatus::conversion_error, 0},  // rounds to 2^31
      {"99999999999999999999E-11", ListStatus::complete, 1000000000},        // rounds to 1E9
      {"12345678901234567890123E-15", ListStatus::complete, 12345678},
      {"0.00000000000000000000000000000000001E36", ListStatus::complete, 10},
      {"-1Q-400", ListStatus::complete, 0},
      {"1D400", ListStatus::conversion_error, 0},
      {"00000000000000000000042", ListStatus::complete, 42},
      {"-00000000002147483648", ListStatus::complete, -2147483647 - 1},
      {"+0000000000002147483648", ListStatus::conversion_error, 0},
      {"9999999999999999999", ListStatus::conversion_error, 0},   // 19 digits
      {"-9999999999999999999", ListStatus::conversion_error, 0},
      {"99999999999999999999", ListStatus::conversion_error, 0},  // 20 digits
  };
  for (const Case& c : cases) {
    std::int32_t value = 0;
    NumberList list;
    list.targets[0] = &value;
    list.wanted = 1;
    EXPECT_EQ(scan_number_line(c.line, list), c.status) << c.line;
    // A refused value is expected to leave the target at its starting 0.
    EXPECT_EQ(value, c.value) << c.line;
  }
}

// Random reals in every notation a list takes, against the C library's
// correctly rounded conversion, truncated.
TEST(NumberList, RealsAgreeWithStrtod) {
  // A fixed seed makes every run produce the same texts, so a failing text recurs.
  std::mt19937_64 random(0x6c697374);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int round = 0; round < 50000; ++round) {
    // A third of the texts have no sign; the rest are split evenly between '-' and '+'.
    std::string text = pick(0, 2) == 0 ? "" : pick(0, 1) ? "-" : "+";
    const int digits = pick(1, 25);
    // A quarter of the texts get no point. Otherwise the point goes before digit number `point`,
    // so 0 gives ".123" and `digits` gives "123.".
    const int point = pick(0, 3) == 0 ? -1 : pick(0, digits);
    for (int i = 0; i < digits; ++i) {
      if (i == point) text += '.';
      text += static_cast<char>('0' + (pick(0, 3) == 0 ? 0 : pick(0, 9)));
    }
    if (point == digits) text += '.';
    // A text without a point always gets an exponent, and half of those with a point do. The
    // exponent has one of the six letters, an optional sign and a value from 0 to 40.
    if (point < 0 || pick(0, 1)) {
      text += "EeDdQq"[pick(0, 5)];
      if (pick(0, 1)) text += pick(0, 1) ? '-' : '+';
      text += std::to_string(pick(0, 40));
    }
    std::string clean = text;
    for (char& c : clean)
      if (std::string("EeDdQq").find(c) != std::string::npos) c = 'e';
    const double real = std::strtod(clean.c_str(), nullptr);
    const double whole = std::trunc(real);
    // The range check runs on the truncated value, so -2147483648.9 counts as fitting and gives
    // -2147483648.
    const bool fits = whole >= -2147483648.0 && whole <= 2147483647.0;
    std::int32_t value = 0;
    NumberList list;
    list.targets[0] = &value;
    list.wanted = 1;
    // ASSERT stops the loop at the first mismatch, which is reported with its text.
    ASSERT_EQ(scan_number_line(text, list), fits ? ListStatus::complete : ListStatus::conversion_error) << text;
    ASSERT_EQ(value, fits ? static_cast<std::int32_t>(whole) : 0) << text;
  }
}

TEST(NumberList, RepeatCopiesNeverCarryIntoTheNextRead) {
  std::int32_t a = 0, b = 0, year = 0;
  NumberList days;
  days.targets[0] = &a;
  days.targets[1] = &b;
  days.wanted = 2;
  // "5*3" makes five copies, but only two are wanted.
  EXPECT_EQ(scan_number_line("5*3", days), ListStatus::complete);
  NumberList years;
  years.targets[0] = &year;
  years.wanted = 1;
  // An empty line gives `more`, because the year still lacks a value: the three leftover copies of
  // 3 do not supply it.
  EXPECT_EQ(scan_number_line("", years), ListStatus::more);
  EXPECT_EQ(scan_number_line("9", years), ListStatus::complete);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 3);
  EXPECT_EQ(year, 9);
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

TEST(Settings, RefusalNamesTheLineColumnAndValue) {
  struct Case {
    const char* content;
    int condition, line, column;
    const char* text;
  };
  const Case cases[] = {
      {"", 24, 1, 0, ""},
      {"p\n", 24, 2, 0, ""},
      {"p\ns\n\n123\n", 24, 5, 0, ""},
      {"p\ns\n123 125\n", 24, 4, 0, ""},
      {"p\ns\n\n  12a 13\n4\n", 59, 4, 3, "12a"},
      {"p\ns\n1,2\n 3*x\n", 59, 4, 2, "3*x"},
      {"p\ns\n1 99999999999/\n4\n", 64, 3, 3, "99999999999"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("ship.inp", c.content);
    ScopedCwd cwd(dir.path());
    // The file is opened as an existing one with refusals returned; 0 means the open succeeded.
    ASSERT_EQ(open_connection(kSettingsConnection, kSettingsFileName, OpenStatus::old, Recovery::returned), 0);
    RunSettings settings = {};
    SettingsRefusal refusal = read_open_settings(settings);
    // The connection is closed in every case, so the next case opens the same connection afresh.
    close_connection(kSettingsConnection);
    EXPECT_EQ(refusal.condition, c.condition) << c.content;
    EXPECT_EQ(refusal.line, c.line) << c.content;
    EXPECT_EQ(refusal.column, c.column) << c.content;
    EXPECT_EQ(refusal.text, c.text) << c.content;
  }
}

}  // namespace
}  // namespace corvane
