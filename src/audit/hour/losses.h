// Records of an hour that get no day line, by why: counted per hour, summed
// per day and over a cruise.
#ifndef CORVANE_AUDIT_HOUR_LOSSES_H_
#define CORVANE_AUDIT_HOUR_LOSSES_H_

#include <cstdint>

#include "combine/hour.h"

namespace corvane::audit {

struct RecordLosses {
  std::int64_t hour_skipped = 0;       // the other stream's records in an hour skipped for one file
  std::int64_t unpaired = 0;           // left over when the other file ended (the primary record dropped included)
  std::int64_t beyond_pair_limit = 0;  // both files' records past the hour's last pair
  std::int64_t after_stop = 0;         // records corvane never reaches: at and after where its run ends

  std::int64_t total() const { return hour_skipped + unpaired + beyond_pair_limit + after_stop; }
  RecordLosses& operator+=(const RecordLosses& more);
};

// An hour skipped because one of its files cannot be opened: the data
// records of the file that is there (0 when neither is). `after_stop`: corvane
// would have ended its run before this hour.
RecordLosses losses_of_skipped_hour(std::int64_t other_stream_records, bool after_stop);

// A combined hour of `primary_records` and `secondary_records` data records
// (the whole files) that ended as `result` says.
RecordLosses losses_of_combined_hour(const HourResult& result, std::int64_t primary_records,
                                     std::int64_t secondary_records, bool after_stop);

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_HOUR_LOSSES_H_
