#include "audit/exports/printed_value.h"

#include <gtest/gtest.h>

#include <limits>

namespace corvane::audit::exports {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The value a day line's field shows, read back; empty for asterisks and NaN.
TEST(PrintedValue, WhatTheDayLineShows) {
  struct Case {
    double value;
    std::optional<double> printed;
    QualityFlags flags;
  };
  const Case cases[] = {
      {12.3, 12.3, 0},
      {12.75, 12.8, 0},    // half to even of the exact double
      {0.25, 0.2, 0},
      {0.05, 0.1, 0},      // the double lies above the half
      {-0.04, 0.0, 0},     // no sign on a zero
      {-999.94, -999.9, 0},
      {99.95, 100.0, 0},
      {9999.94, 9999.9, 0},
      {4.9e-324, 0.0, 0},  // a subnormal value shows as a zero
      {9999.95, std::nullopt, does_not_fit},
      {-999.95, std::nullopt, does_not_fit},
      {12345.6, std::nullopt, does_not_fit},
      {kInfinity, std::nullopt, does_not_fit},
      {-kInfinity, std::nullopt, does_not_fit},
      {kNaN, std::nullopt, not_a_number},
  };
  for (const Case& c : cases) {
    QualityFlags flags = 0;
    EXPECT_EQ(printed_value(c.value, flags), c.printed) << c.value;
    EXPECT_EQ(flags, c.flags) << c.value;
  }
}

TEST(PrintedValue, AFieldThatDoesNotFitFlagsOnlyItself) {
  const PrintedValues values = printed_values({123.456789, 123.4568, 12345.6, -0.04, 0.25});
  EXPECT_EQ(values.heading, std::nullopt);
  EXPECT_EQ(values.course, 0.0);
  EXPECT_EQ(values.speed, 0.2);
  EXPECT_EQ(values.flags, does_not_fit);

  const PrintedValues nan_and_wide = printed_values({1000.0, 5.0, 1.0, kNaN, 2.0});
  EXPECT_EQ(nan_and_wide.heading, 1.0);
  EXPECT_EQ(nan_and_wide.course, std::nullopt);
  EXPECT_EQ(nan_and_wide.flags, does_not_fit | not_a_number);  // the time stamp 1000.0 is asterisks

  EXPECT_EQ(printed_values({999.9999994, -99.9999994, 1.0, 2.0, 3.0}).flags, 0);
  EXPECT_EQ(printed_values({1.0, -100.0, 1.0, 2.0, 3.0}).flags, does_not_fit);
}

TEST(QualityFlag, NamesOfTheBits) {
  EXPECT_EQ(quality_flag_names(0, "|"), "");
  EXPECT_EQ(quality_flag_names(misaligned | not_a_number, "|"), "misaligned|not_a_number");
  EXPECT_EQ(quality_flag_names(15, " "), quality_flag_meanings());
  EXPECT_EQ(quality_flag_meanings(), "misaligned value_from_earlier_record does_not_fit not_a_number");
}

}  // namespace
}  // namespace corvane::audit::exports
