// A leave-out put to the test: the hour paired again in memory without those
// records, and offered as a suggestion for the input files only when that
// brings the pairs back together.
#ifndef CORVANE_AUDIT_HOUR_MEND_H_
#define CORVANE_AUDIT_HOUR_MEND_H_

#include <cstdint>
#include <optional>
#include <string>

#include "audit/hour/hour_facts.h"
#include "audit/hour/misalignment.h"
#include "combine/hour.h"
#include "combine/hour_copy.h"

namespace corvane::audit {

// What a replay of the hour needs: its day, copies of its two files, and the
// run's pairing state as it was when the hour began.
struct HourReplay {
  std::int32_t day = 0;
  HourCopy copy;
  const PairingState* start = nullptr;
};

// Leaving out `first_line` to `last_line` of `file` realigns the hour:
// `pairs_realigned` more pairs lie within the max skew, and none beyond it.
struct Suggestion {
  HourStream stream = HourStream::primary;
  std::string file;
  std::int32_t first_line = 0;
  std::int32_t last_line = 0;
  std::int32_t pairs_realigned = 0;
};

// Replays the hour without the lines of `leave_out` (replay_hour: connections
// 1 and 2 are closed afterwards) and compares its pairs with the hour's.
std::optional<Suggestion> check_leave_out(const HourFacts& facts, const LeaveOut& leave_out, const HourReplay& replay);

// The hour's misalignment, its cause and, when the replay confirms it, the
// mend; empty for an hour whose pairs all lie within the max skew.
struct HourAnalysis {
  std::optional<MisalignedPairs> misaligned;
  std::optional<MisalignmentCause> cause;
  std::optional<Suggestion> suggestion;
};
HourAnalysis analyse_hour(const HourFacts& facts, const HourReplay& replay);

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_HOUR_MEND_H_
