/*
 * Tests a proposed leave-out by pairing the hour again in memory with the named lines skipped, and
 * builds an hour's analysis on find_misalignment. analyse_hour returns an empty analysis for an
 * aligned hour. Otherwise it copies the misaligned pairs and the cause, and calls check_leave_out
 * only when a leave-out was found. The suggestion survives only if every replayed pair lies within
 * the max skew and more pairs are aligned than before.
 */
#include "audit/hour/mend.h"

#include <cmath>

#include "combine/replay_hour.h"
#include "combine/run_observer.h"
#include "files/connection_numbers.h"

namespace corvane::audit {
namespace {

bool within(double primary, double secondary, double max_skew_s) {
  // Stamps are fractions of a day, so multiplying by 86400 gives seconds. The negated comparison
  // makes a NaN skew count as within, the exact opposite of misaligned() in misalignment.cc.
  return !(std::fabs(primary - secondary) * 86400.0 > max_skew_s);
}

// Counts a replay's pairs, and those within the max skew.
class AlignedCount final : public RunObserver {
 public:
  explicit AlignedCount(double max_skew_s) : max_skew_s_(max_skew_s) {}
  std::int32_t pairs = 0;
  std::int32_t aligned = 0;

  void day_begins(std::int32_t, std::string_view, int) override {}
  void hour_skipped(std::int32_t, int, int, int, std::string_view) override {}
  void pair(const PairObservation& pair) override {
    ++pairs;
    aligned += within(pair.values.primary_stamp, pair.values.secondary_stamp, max_skew_s_);
  }
  void hour_combined(std::int32_t, int, const HourResult&) override {}
  void day_ends(std::int32_t) override {}

 private:
  double max_skew_s_;
};

}  // namespace

std::optional<Suggestion> check_leave_out(const HourFacts& facts, const LeaveOut& leave_out, const HourReplay& replay) {
  std::int32_t aligned_before = 0;
  for (const PairStamps& pair : facts.pairs) aligned_before += within(pair.primary, pair.secondary, facts.max_skew_s);

  // The replay runs on a copy, so the state passed in stays as the hour began; with no start state
  // it begins from a default one.
  PairingState state = replay.start != nullptr ? *replay.start : PairingState{};
  AlignedCount after(facts.max_skew_s);
  const int connection = leave_out.stream == HourStream::primary ? kPrimaryConnection : kSecondaryConnection;
  replay_hour(state, replay.day, replay.copy, {connection, leave_out.first_line, leave_out.last_line}, after);
  // Both conditions must hold. A replay that leaves any pair beyond the skew gives no suggestion,
  // and so does one that aligns no more pairs than the hour already had.
  if (after.aligned != after.pairs || after.aligned <= aligned_before) return std::nullopt;
  return Suggestion{leave_out.stream, records_of(facts, leave_out.stream).file, leave_out.first_line,
                    leave_out.last_line, after.aligned - aligned_before};
}

HourAnalysis analyse_hour(const HourFacts& facts, const HourReplay& replay) {
  HourAnalysis analysis;
  const std::optional<HourMisalignment> found = find_misalignment(facts);
  if (!found) return analysis;
  analysis.misaligned = found->pairs;
  analysis.cause = found->cause;
  if (found->leave_out) analysis.suggestion = check_leave_out(facts, *found->leave_out, replay);
  return analysis;
}

}  // namespace corvane::audit
