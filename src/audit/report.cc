/*
 * Turns report data into the names and line counts the sinks print. Each name_of maps an enum
 * value to its printed name, and each counts_of reduces an hour, a day or the run's totals to one
 * LineCounts. A day's counts sum its hours for the field counts but take lines, lines after the
 * stop and losses from the day itself.
 */
#include "audit/report.h"

#include "files/connection_numbers.h"

namespace corvane::audit {

const char* name_of(HourEnd end) {
  switch (end) {
    case HourEnd::primary_end: return "primary_end";
    case HourEnd::secondary_end: return "secondary_end";
    case HourEnd::pair_limit: return "pair_limit";
    case HourEnd::stopped: return "stop";
  }
  // Reached only for a value outside the listed enumerators; the name is then empty.
  return "";
}

const char* name_of(DayFileState state) {
  switch (state) {
    case DayFileState::matches: return "matches";
    case DayFileState::matches_to_stop: return "matches_to_stop";
    case DayFileState::missing: return "missing";
    case DayFileState::incomplete: return "incomplete";
    case DayFileState::differs: return "differs";
    case DayFileState::stale: return "stale";
    case DayFileState::not_a_file: return "not_a_file";
  }
  return "";
}

LineCounts& LineCounts::operator+=(const LineCounts& more) {
  lines += more.lines;
  lines_after_stop += more.lines_after_stop;
  losses += more.losses;
  misaligned_pairs += more.misaligned_pairs;
  stale_comma_fields += more.stale_comma_fields;
  asterisk_fields += more.asterisk_fields;
  nan_fields += more.nan_fields;
  return *this;
}

LineCounts counts_of(const HourReport& hour) {
  LineCounts counts;
  // A skipped hour has no pairs or field counts, so only its record losses are carried.
  if (hour.state != HourState::combined) {
    counts.losses = hour.losses;
    return counts;
  }
  // The stop's own hour holds only the pairs before it.
  (hour.after_stop ? counts.lines_after_stop : counts.lines) = hour.pairs;
  counts.losses = hour.losses;
  counts.misaligned_pairs = hour.misaligned_pairs;
  counts.stale_comma_fields = hour.stale_comma_fields;
  counts.asterisk_fields = hour.asterisk_fields;
  counts.nan_fields = hour.nan_fields;
  return counts;
}

LineCounts counts_of(const DayReport& day) {
  LineCounts counts;
  for (const HourReport& hour : day.hours) counts += counts_of(hour);
  // The day's own line and loss figures override the sums from its hours; the four field counts
  // keep the hour sums.
  counts.lines = day.lines;
  counts.lines_after_stop = day.lines_after_stop;
  counts.losses = day.losses;
  return counts;
}

LineCounts counts_of(const Totals& t) {
  // Positional initialisation: the order must follow the LineCounts fields as operator+= lists
  // them.
  return {t.lines, t.lines_after_stop, t.losses, t.misaligned_pairs, t.stale_comma_fields, t.asterisk_fields,
          t.nan_fields};
}

// Any value other than kSecondaryConnection, 0 included, names the primary stream.
const char* stream_name(int connection) { return connection == kSecondaryConnection ? "secondary" : "primary"; }

}  // namespace corvane::audit
