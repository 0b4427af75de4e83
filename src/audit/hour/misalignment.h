// Where an hour's pairs fall apart, and why: a gap in the stream that runs
// ahead, or extra records in the one that falls behind; and which records of
// the stream behind to leave out so that the pairs meet again.
#ifndef CORVANE_AUDIT_HOUR_MISALIGNMENT_H_
#define CORVANE_AUDIT_HOUR_MISALIGNMENT_H_

#include <cstdint>
#include <optional>
#include <string>

#include "audit/hour/hour_facts.h"

namespace corvane::audit {

// The pairs further apart than the max skew: how many, the first and the
// last, and the day-file lines those two are on.
struct MisalignedPairs {
  std::int32_t count = 0;
  std::int32_t first_pair = 0;
  std::int32_t last_pair = 0;
  std::int64_t first_day_file_line = 0;
  std::int64_t last_day_file_line = 0;
};

enum class CauseKind : std::uint8_t {
  gap,            // the stream has no records for a while
  extra_records,  // the stream has records that come too soon: repeated, stepping back, or crowded
};

// gap: between the records on `after_line` and after_line + 1, stamped
// `from` and `to`; `seconds` is the time without records, the jump less the
// stream's usual spacing. extra_records: `first_line` to `last_line`, after
// `after_line`, stamped `from` to `to`; `seconds` is the time they span.
struct MisalignmentCause {
  CauseKind kind = CauseKind::gap;
  HourStream stream = HourStream::primary;
  std::string file;  // the stream's hourly file
  std::int32_t after_line = 0;
  std::int32_t first_line = 0;  // extra_records only
  std::int32_t last_line = 0;   // extra_records only
  double from = 0;
  double to = 0;
  double seconds = 0;
  double usual_spacing_s = 0;  // the median time between consecutive records of the stream
};

// Lines of one stream's file to leave out.
struct LeaveOut {
  HourStream stream = HourStream::primary;
  std::int32_t first_line = 0;
  std::int32_t last_line = 0;
};

struct HourMisalignment {
  MisalignedPairs pairs;
  // None when no gap or extra records explain the first misaligned pair (a
  // first pair already misaligned, as when one stream starts late, has no
  // record before it to jump from).
  std::optional<MisalignmentCause> cause;
  std::optional<LeaveOut> leave_out;       // with a cause, when the stream behind has a record to meet again
};

// None when every pair lies within the max skew.
std::optional<HourMisalignment> find_misalignment(const HourFacts& facts);

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_HOUR_MISALIGNMENT_H_
