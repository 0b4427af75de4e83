#include "audit/exports/pair_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "combine/day_line.h"
#include "combine/time_stamp.h"

namespace corvane::audit::exports {
namespace {

PairObservation pair_at(std::int32_t pair, std::int32_t secondary_ms) {
  return {pair, {time_stamp(361, 10, 30, 0, 0), time_stamp(361, 10, 30, 0, secondary_ms), 123.44, 12.75, 7.0},
          false, false, false, {}};
}

// The pair's day line as corvane composes it.
std::string day_line(const PairObservation& pair) {
  OutputLine line(3);
  compose_day_line(line, pair.values);
  return std::string(line.text());
}

ExportRecord record_of(const PairObservation& pair, const DayLinePlace& place) {
  return pair_record(pair, day_line(pair), place, 1.0);
}

TEST(PairRecord, FlagsAndLinesOfAPair) {
  const DayLinePlace place{24, "ship24361.dat", 361, 151};
  const ExportRecord aligned = record_of(pair_at(5, 900), place);
  EXPECT_EQ(aligned.flags, 0);
  EXPECT_EQ(aligned.heading, Tenths{1234});
  EXPECT_EQ(aligned.course, Tenths{128});
  EXPECT_EQ(aligned.speed, Tenths{70});
  // 26 December 2024, 10:30 UTC, and 0.9 s later.
  ASSERT_TRUE(aligned.time && aligned.secondary_time);
  EXPECT_EQ(iso_text(*aligned.time), "2024-12-26T10:30:00.000Z");
  EXPECT_EQ(aligned.secondary_time->milliseconds - aligned.time->milliseconds, 900);
  EXPECT_EQ(aligned.primary_line, 6);
  EXPECT_EQ(aligned.secondary_line, 6);
  EXPECT_EQ(aligned.day_file_line, 151);
  EXPECT_EQ(aligned.day_file, "ship24361.dat");
  EXPECT_EQ(aligned.run_year, 24);

  EXPECT_EQ(record_of(pair_at(5, 1100), place).flags, misaligned);
  // A year corvane cannot have read as two digits: no times.
  const ExportRecord no_year = record_of(pair_at(5, 900), {124, "ship24361.dat", 361, 151});
  EXPECT_FALSE(no_year.time || no_year.secondary_time);

  PairObservation faulty = pair_at(1, 0);
  faulty.stale_primary_field9 = true;
  faulty.values.primary_field8 = std::nan("");
  faulty.values.secondary_field2 = 1e6;
  const ExportRecord record = record_of(faulty, place);
  EXPECT_EQ(record.flags, value_from_earlier_record | not_a_number | does_not_fit);
  EXPECT_EQ(record.heading, std::nullopt);
  EXPECT_EQ(record.speed, std::nullopt);
}

}  // namespace
}  // namespace corvane::audit::exports
