// Records that get no day line, counted by why.
#include "audit/hour/losses.h"

#include <gtest/gtest.h>

namespace corvane::audit {
namespace {

// A result with the given end and pair count and a default stop.
HourResult ended(HourEnd end, std::int32_t pairs) { return {end, pairs, {}}; }

TEST(RecordLosses, EachRecordWithoutADayLineIsCountedOnceByItsCause) {
  struct Case {
    const char* name;
    HourResult result;
    std::int64_t primary, secondary;
    bool after_stop;
    RecordLosses expected;
  };
  // 6 pairs from 10 and 12 records leave 4 + 6 = 10, all charged to after_stop.
  HourResult stopped = ended(HourEnd::stopped, 6);  // a field of pair 7 is not a number
  stopped.stop.condition = 64;
  // With no pairs, every record is left over: 3600 + 0 = 3600.
  HourResult empty_secondary = ended(HourEnd::stopped, 0);
  empty_secondary.stop.condition = 24;
  // The pair-limit case leaves 4100 - 4000 + 4010 - 4000 = 110. After corvane's stop both whole
  // files count, 3600 + 3600 = 7200, whatever the result says.
  const Case cases[] = {
      {"primary ends", ended(HourEnd::primary_end, 3540), 3540, 3600, false, {0, 60, 0, 0}},
      // The primary record read when the secondary file ends is dropped with the rest.
      {"secondary ends", ended(HourEnd::secondary_end, 3540), 3600, 3540, false, {0, 60, 0, 0}},
      {"pair limit", ended(HourEnd::pair_limit, 4000), 4100, 4010, false, {0, 0, 110, 0}},
      {"a bad field", stopped, 10, 12, false, {0, 0, 0, 10}},
      {"an empty secondary file", empty_secondary, 3600, 0, false, {0, 0, 0, 3600}},
      {"after corvane's stop", ended(HourEnd::primary_end, 3600), 3600, 3600, true, {0, 0, 0, 7200}},
      {"every record paired", ended(HourEnd::primary_end, 3600), 3600, 3600, false, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RecordLosses losses = losses_of_combined_hour(c.result, c.primary, c.secondary, c.after_stop);
    EXPECT_EQ(losses.hour_skipped, c.expected.hour_skipped);
    EXPECT_EQ(losses.unpaired, c.expected.unpaired);
    EXPECT_EQ(losses.beyond_pair_limit, c.expected.beyond_pair_limit);
    EXPECT_EQ(losses.after_stop, c.expected.after_stop);
  }
}

TEST(RecordLosses, ASkippedHourLosesTheOtherStreamAndDaysSumTheirHours) {
  // The day sums 3600 hour skipped, nothing for the hour with neither file, 60 unpaired and 1200
  // after the stop: 4860 in all.
  RecordLosses day;
  day += losses_of_skipped_hour(3600, false);
  day += losses_of_skipped_hour(0, false);  // neither file there
  day += losses_of_combined_hour(ended(HourEnd::secondary_end, 3540), 3600, 3540, false);
  day += losses_of_skipped_hour(1200, true);
  EXPECT_EQ(day.hour_skipped, 3600);
  EXPECT_EQ(day.unpaired, 60);
  EXPECT_EQ(day.beyond_pair_limit, 0);
  EXPECT_EQ(day.after_stop, 1200);
  EXPECT_EQ(day.total(), 4860);
}

}  // namespace
}  // namespace corvane::audit
