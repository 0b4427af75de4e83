#include "audit/exports/printed_value.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "combine/day_line.h"

namespace corvane::audit::exports {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The day line corvane composes from the five numbers.
std::string day_line(const DayValues& values) {
  OutputLine line(3);
  compose_day_line(line, values);
  return std::string(line.text());
}

// The value a day line's field shows, read back in tenths; empty for asterisks and NaN.
TEST(PrintedValue, WhatTheDayLineShows) {
  struct Case {
    double value;
    std::optional<std::int32_t> tenths;
    QualityFlags flags;
  };
  const Case cases[] = {
      {12.3, 123, 0},
      {12.75, 128, 0},     // half to even of the exact double
      {0.25, 2, 0},
      {0.05, 1, 0},        // the double lies above the half
      {-0.04, 0, 0},       // no sign on a zero
      {-12.34, -123, 0},
      {-999.94, -9999, 0},
      {99.95, 1000, 0},
      {9999.94, 99999, 0},
      {4.9e-324, 0, 0},    // a subnormal value shows as a zero
      {9999.95, std::nullopt, does_not_fit},
      {-999.95, std::nullopt, does_not_fit},
      {12345.6, std::nullopt, does_not_fit},
      {kInfinity, std::nullopt, does_not_fit},
      {-kInfinity, std::nullopt, does_not_fit},
      {kNaN, std::nullopt, not_a_number},
  };
  for (const Case& c : cases) {
    // In each of the three value columns.
    for (int column = 0; column < 3; ++column) {
      DayValues values{100.5, 100.5, 1.0, 2.0, 3.0};
      double* const field[] = {&values.secondary_field2, &values.primary_field9, &values.primary_field8};
      *field[column] = c.value;
      const std::string line = day_line(values);
      const PrintedValues printed = printed_values(values, line);
      const std::optional<Tenths> found[] = {printed.heading, printed.course, printed.speed};
      const std::optional<Tenths> wanted = c.tenths ? std::optional<Tenths>(Tenths{*c.tenths}) : std::nullopt;
      EXPECT_EQ(found[column], wanted) << c.value << " in '" << line << "'";
      EXPECT_EQ(printed.flags, c.flags) << c.value << " in '" << line << "'";
      // The field's text alone says the same.
      QualityFlags flags = 0;
      const DayColumn& shown = kDayColumns[2 + column];
      EXPECT_EQ(printed_tenths(std::string_view(line).substr(static_cast<std::size_t>(shown.offset), static_cast<std::size_t>(shown.width)), flags), wanted) << c.value;
      EXPECT_EQ(flags, c.flags) << c.value;
    }
  }
}

TEST(PrintedValue, TheStampsFlagTheLineOnly) {
  struct Case {
    double primary, secondary;
    QualityFlags flags;
  };
  for (const Case& c : {Case{999.9999994, -99.9999994, 0}, Case{1000.0, 5.0, does_not_fit},
                        Case{1.0, -100.0, does_not_fit}, Case{kNaN, 5.0, not_a_number},
                        Case{kNaN, 1e9, not_a_number | does_not_fit}}) {
    const DayValues values{c.primary, c.secondary, 1.0, -0.04, 0.25};
    const PrintedValues printed = printed_values(values, day_line(values));
    EXPECT_EQ(printed.flags, c.flags) << c.primary << " " << c.secondary;
    EXPECT_EQ(printed.heading, Tenths{10});
    EXPECT_EQ(printed.course, Tenths{0});
    EXPECT_EQ(printed.speed, Tenths{2});
  }
  EXPECT_EQ(printed_values({100.5, 100.5, 1.0, 2.0, 3.0}, "  100.500000").flags, does_not_fit);  // not a whole line
}

// Texts no day line holds, read as well as they can be.
TEST(PrintedValue, OtherTexts) {
  struct Case {
    const char* field;
    std::optional<std::int32_t> tenths;
    QualityFlags flags;
  };
  for (const Case& c : {Case{"-999.9", -9999, 0}, Case{"  12.5", 125, 0}, Case{"1.25E1", 125, 0},
                        Case{" .0E+00", 0, 0}, Case{"  1 .5", std::nullopt, does_not_fit},
                        Case{" -  .5", std::nullopt, does_not_fit}, Case{"", std::nullopt, does_not_fit},
                        Case{"*12.5", std::nullopt, does_not_fit}, Case{"NaN", std::nullopt, not_a_number},
                        Case{"123456789012.5", std::nullopt, does_not_fit}}) {
    QualityFlags flags = 0;
    const std::optional<Tenths> wanted = c.tenths ? std::optional<Tenths>(Tenths{*c.tenths}) : std::nullopt;
    EXPECT_EQ(printed_tenths(c.field, flags), wanted) << c.field;
    EXPECT_EQ(flags, c.flags) << c.field;
  }
}

TEST(QualityFlag, NamesOfTheBits) {
  EXPECT_EQ(quality_flag_names(0, "|"), "");
  EXPECT_EQ(quality_flag_names(misaligned | not_a_number, "|"), "misaligned|not_a_number");
  EXPECT_EQ(quality_flag_names(15, " "), quality_flag_meanings());
  EXPECT_EQ(quality_flag_meanings(), "misaligned value_from_earlier_record does_not_fit not_a_number");
}

}  // namespace
}  // namespace corvane::audit::exports
