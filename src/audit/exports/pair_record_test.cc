/*
 * Checks pair_record on pairs stamped on day 361 at 10:30, with the secondary stamp lagging by a
 * chosen number of milliseconds. It covers values rounded to tenths, the line numbers, the skew
 * against a one-second limit, and the flags for a stale field, a NaN and a value too wide for its
 * column.
 */
#include "audit/exports/pair_record.h"

#include <gtest/gtest.h>

#include <cmath>

#include "combine/time_stamp.h"

namespace corvane::audit::exports {
namespace {

PairObservation pair_at(std::int32_t pair, std::int32_t secondary_ms) {
  return {pair, {time_stamp(361, 10, 30, 0, 0), time_stamp(361, 10, 30, 0, secondary_ms), 123.44, 12.75, 7.0},
          false, false, false, {}};
}

TEST(PairRecord, FlagsAndLinesOfAPair) {
  const DayLinePlace place{24, "ship24361.dat", 361, 151};
  const ExportRecord aligned = pair_record(pair_at(5, 900), place, 1.0);
  EXPECT_EQ(aligned.flags, 0);
  EXPECT_EQ(aligned.heading, 123.4);
  EXPECT_EQ(aligned.course, 12.8);
  EXPECT_EQ(aligned.speed, 7.0);
  EXPECT_EQ(aligned.primary_line, 6);
  EXPECT_EQ(aligned.secondary_line, 6);
  EXPECT_EQ(aligned.day_file_line, 151);
  EXPECT_EQ(aligned.day_file, "ship24361.dat");
  EXPECT_EQ(aligned.run_year, 24);

  // A lag of 1100 ms is more than the 1.0 s limit, while the 900 ms lag above is not.
  EXPECT_EQ(pair_record(pair_at(5, 1100), place, 1.0).flags, misaligned);

  PairObservation faulty = pair_at(1, 0);
  faulty.stale_primary_field9 = true;
  faulty.values.primary_field8 = std::nan("");
  // Too wide for a six-column field with one decimal, so with the NaN it leaves heading and speed
  // empty.
  faulty.values.secondary_field2 = 1e6;
  const ExportRecord record = pair_record(faulty, place, 1.0);
  EXPECT_EQ(record.flags, value_from_earlier_record | not_a_number | does_not_fit);
  EXPECT_EQ(record.heading, std::nullopt);
  EXPECT_EQ(record.speed, std::nullopt);
}

}  // namespace
}  // namespace corvane::audit::exports
