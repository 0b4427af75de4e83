// The stamp computed from an hour's start, once per hour, against the
// formula written out one operation at a time.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "combine/time_stamp.h"

namespace corvane {
namespace {

// Each step stored, so that nothing is kept in a wider register or fused.
double one_operation_at_a_time(std::int32_t day, std::int32_t hour, std::int32_t minutes, std::int32_t millis) {
  volatile double step = static_cast<double>(hour) / 24.0;
  step = static_cast<double>(day) + step;
  volatile double minute_part = static_cast<double>(minutes) / 1440.0;
  step = step + minute_part;
  volatile double milli_part = static_cast<double>(millis) / 86400000.0;
  return step + milli_part;
}

// Every hour a header's two columns can hold, every minute sum (header minute
// 00-99 plus offset 00-99) and every millisecond column value 00000-99999.
// All three at once would be 2e9 cases, so each column runs through all its
// values against a spread of the others, on the first, a middle and the last day.
TEST(TimeStamp, FromTheHourStartIsBitIdenticalForEveryColumnValue) {
  auto agree = [](std::int32_t day, std::int32_t hour, std::int32_t minutes, std::int32_t millis) {
    const double expected = one_operation_at_a_time(day, hour, minutes, millis);
    const double got = stamp_in_hour(hour_start(day, hour), minutes, millis);
    return std::bit_cast<std::uint64_t>(got) == std::bit_cast<std::uint64_t>(expected) &&
           std::bit_cast<std::uint64_t>(time_stamp(day, hour, minutes, 0, millis)) ==
               std::bit_cast<std::uint64_t>(expected);
  };
  long failures = 0;
  for (std::int32_t day : {1, 183, 366}) {
    for (std::int32_t hour = 0; hour <= 99; ++hour)
      for (std::int32_t minutes = 0; minutes <= 198; ++minutes)
        for (std::int32_t millis = 0; millis <= 99999; millis += 997) failures += !agree(day, hour, minutes, millis);
    for (std::int32_t millis = 0; millis <= 99999; ++millis)
      for (std::int32_t hour = 0; hour <= 99; hour += 33)
        for (std::int32_t minutes = 0; minutes <= 198; minutes += 66) failures += !agree(day, hour, minutes, millis);
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace corvane
