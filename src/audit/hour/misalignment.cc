#include "audit/hour/misalignment.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace corvane::audit {
namespace {

constexpr double kSecondsPerDay = 86400.0;

// A step this many times the usual spacing or more leaves records out.
constexpr double kGapFactor = 1.5;

double seconds_between(double earlier, double later) { return (later - earlier) * kSecondsPerDay; }

bool misaligned(double primary, double secondary, double max_skew_s) {
  return std::fabs(seconds_between(secondary, primary)) > max_skew_s;
}

// The median step between consecutive records with stamps; NaN with none.
double usual_spacing_s(const std::vector<double>& stamps) {
  std::vector<double> steps;
  steps.reserve(stamps.size());
  for (std::size_t k = 1; k < stamps.size(); ++k) {
    const double step = seconds_between(stamps[k - 1], stamps[k]);
    if (std::isfinite(step)) steps.push_back(step);
  }
  if (steps.empty()) return std::nan("");
  auto middle = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2);
  std::nth_element(steps.begin(), middle, steps.end());
  return *middle;
}

bool is_gap(double step, double usual) {
  return usual > 0 ? step >= kGapFactor * usual : step > 0 && usual == 0;
}

// A record that comes less than half the usual spacing after the one before.
bool comes_too_soon(double step, double usual) { return step < usual / 2; }

// Line of record k (from 0).
std::int32_t line_of(std::size_t k) { return static_cast<std::int32_t>(k) + 2; }

HourStream other(HourStream stream) {
  return stream == HourStream::primary ? HourStream::secondary : HourStream::primary;
}

}  // namespace

std::optional<HourMisalignment> find_misalignment(const HourFacts& facts) {
  HourMisalignment found;
  MisalignedPairs& pairs = found.pairs;
  const PairStamps* first = nullptr;
  for (const PairStamps& pair : facts.pairs) {
    if (!misaligned(pair.primary, pair.secondary, facts.max_skew_s)) continue;
    if (pairs.count++ == 0) {
      first = &pair;
      pairs.first_pair = pair.pair;
    }
    pairs.last_pair = pair.pair;
  }
  if (first == nullptr) return std::nullopt;
  pairs.first_day_file_line = facts.first_day_file_line + pairs.first_pair - 1;
  pairs.last_day_file_line = facts.first_day_file_line + pairs.last_pair - 1;

  // At the first misaligned pair one stream has run ahead of the other.
  const HourStream ahead = first->primary > first->secondary ? HourStream::primary : HourStream::secondary;
  const HourStream behind = other(ahead);
  const std::vector<double>& a = records_of(facts, ahead).stamps;
  const std::vector<double>& b = records_of(facts, behind).stamps;
  const std::size_t k = static_cast<std::size_t>(first->pair) - 1;
  if (k == 0 || k >= a.size() || k >= b.size()) return found;

  // The record of the stream behind, past k, that meets a[k]: the first
  // within the max skew, or a closer one right after it. Without the records
  // before it the pairs meet again.
  std::optional<std::size_t> meets;
  for (std::size_t j = k + 1; j < b.size() && !meets; ++j)
    if (!misaligned(a[k], b[j], facts.max_skew_s)) meets = j;
  auto apart = [&](std::size_t j) { return std::fabs(b[j] - a[k]); };
  while (meets && *meets + 1 < b.size() && apart(*meets + 1) < apart(*meets)) ++*meets;

  const double step_ahead = seconds_between(a[k - 1], a[k]);
  const double step_behind = seconds_between(b[k - 1], b[k]);
  const double usual_ahead = usual_spacing_s(a);
  const double usual_behind = usual_spacing_s(b);
  MisalignmentCause cause;
  cause.after_line = line_of(k - 1);
  if (is_gap(step_ahead, usual_ahead)) {
    cause.kind = CauseKind::gap;
    cause.stream = ahead;
    cause.from = a[k - 1];
    cause.to = a[k];
    cause.seconds = step_ahead - usual_ahead;
    cause.usual_spacing_s = usual_ahead;
  } else if (comes_too_soon(step_behind, usual_behind) && meets) {
    cause.kind = CauseKind::extra_records;
    cause.stream = behind;
    cause.first_line = line_of(k);
    cause.last_line = line_of(*meets - 1);
    cause.from = b[k];
    cause.to = b[*meets - 1];
    cause.seconds = seconds_between(cause.from, cause.to);
    cause.usual_spacing_s = usual_behind;
  } else {
    return found;
  }
  cause.file = records_of(facts, cause.stream).file;
  found.cause = cause;
  if (meets) found.leave_out = LeaveOut{behind, line_of(k), line_of(*meets - 1)};
  return found;
}

}  // namespace corvane::audit
