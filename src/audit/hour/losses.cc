/*
 * Counts the records of one hour that get no day line, each under exactly one cause. A skipped
 * hour loses the other stream's records. A combined hour loses each file's records beyond its
 * pairs, charged to how the hour ended. After corvane's stop, every record goes to after_stop.
 */
#include "audit/hour/losses.h"

#include <algorithm>

namespace corvane::audit {

RecordLosses& RecordLosses::operator+=(const RecordLosses& more) {
  hour_skipped += more.hour_skipped;
  unpaired += more.unpaired;
  beyond_pair_limit += more.beyond_pair_limit;
  after_stop += more.after_stop;
  return *this;
}

RecordLosses losses_of_skipped_hour(std::int64_t other_stream_records, bool after_stop) {
  RecordLosses losses;
  (after_stop ? losses.after_stop : losses.hour_skipped) = other_stream_records;
  return losses;
}

RecordLosses losses_of_combined_hour(const HourResult& result, std::int64_t primary_records,
                                     std::int64_t secondary_records, bool after_stop) {
  RecordLosses losses;
  if (after_stop) {
    losses.after_stop = primary_records + secondary_records;
    return losses;
  }
  // Each file's records beyond the pair count, never below 0: 3600 primary and 3540 secondary
  // records with 3540 pairs leave 60 + 0 = 60.
  const std::int64_t left = std::max<std::int64_t>(primary_records - result.pairs, 0) +
                            std::max<std::int64_t>(secondary_records - result.pairs, 0);
  switch (result.ended_by) {
    case HourEnd::primary_end:
    case HourEnd::secondary_end: losses.unpaired = left; break;
    case HourEnd::pair_limit: losses.beyond_pair_limit = left; break;
    case HourEnd::stopped: losses.after_stop = left; break;
  }
  return losses;
}

}  // namespace corvane::audit
