// What corvane-audit finds, as plain data, one hour and one day at a time:
// the pass fills these and hands them to the sinks, which lay them out.
#ifndef CORVANE_AUDIT_REPORT_H_
#define CORVANE_AUDIT_REPORT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audit/hour/losses.h"
#include "audit/hour/mend.h"
#include "audit/picture_columns.h"
#include "combine/hour.h"

namespace corvane::audit {

struct SettingsValues {
  std::string primary_prefix;    // as trimmed for the file names
  std::string secondary_prefix;
  std::int32_t first_day = 0;
  std::int32_t last_day = 0;
  std::int32_t year = 0;
};

// A condition corvane would end the run with.
struct Stop {
  int condition = 0;
  std::string file;  // as corvane resolves it
  std::int32_t line = 0;    // from 1, the header or first line being 1; 0 when not about a line
  std::int32_t column = 0;  // from 1; 0 when not about a value
  std::string text;         // the value refused
  std::optional<std::int32_t> day;  // none for the settings file
  std::optional<int> hour;
};

struct Misaligned {
  std::int32_t pair = 0;  // from 1 within the hour
  std::int32_t primary_line = 0;
  std::int32_t secondary_line = 0;
  double skew_s = 0;
};

enum class HourState { combined, skipped };

struct HourReport {
  int hour = 0;
  HourState state = HourState::skipped;
  bool after_stop = false;  // corvane would have ended the run before this hour
  // A skipped hour: the connection whose open failed (1 primary, 2 secondary),
  // the condition and the file; `file_kind` when it is not a file at all
  // (a FileKind name, such as "fifo"), else empty.
  int skipped_connection = 0;
  int condition = 0;
  std::string file;
  std::string file_kind;
  // A combined hour.
  std::string primary_file;
  std::string secondary_file;
  std::int64_t primary_records = 0;  // data records, the whole file
  std::int64_t secondary_records = 0;
  std::int32_t pairs = 0;
  HourEnd ended_by = HourEnd::primary_end;
  std::int64_t unpaired_primary = 0;
  std::int64_t unpaired_secondary = 0;
  double max_skew_s = 0;
  std::int32_t misaligned_pairs = 0;
  std::optional<Misaligned> first_misaligned;
  std::int32_t stale_comma_fields = 0;
  std::int32_t asterisk_fields = 0;
  std::int32_t nan_fields = 0;
  std::optional<Stop> stop;  // the hour met a condition corvane ends the run with
  std::int64_t first_day_file_line = 0;  // the day-file line of the hour's first pair; 0 with no pair
  RecordLosses losses;
  // Misaligned pairs: their day-file lines, and the cause and checked mend when found.
  std::optional<MisalignedPairs> misaligned;
  std::optional<MisalignmentCause> cause;
  std::optional<Suggestion> suggestion;
};

// matches_to_stop: the file holds the lines up to corvane's stop, and ends there.
enum class DayFileState { matches, matches_to_stop, missing, incomplete, differs, stale, not_a_file };

struct DayReport {
  std::int32_t year = 0;  // the settings' year, as given
  std::int32_t day = 0;
  std::string day_file;
  std::int64_t lines = 0;  // day lines this run writes: up to its stop, when it stops in the day
  std::int64_t lines_after_stop = 0;  // day lines the audit reads past the stop
  DayFileState day_file_state = DayFileState::missing;
  std::int64_t first_differing_line = 0;  // from 1, with `differs`
  RecordLosses losses;
  std::vector<HourReport> hours;          // in order; at most 24
};

// One pair of an hour: its number, its five values as computed, and as the
// day line holds them (NaN where it holds asterisks or NaN).
struct PairFacts {
  std::int32_t pair = 0;  // from 1; both records are on line pair + 1
  DayValues values;
  DayValues written;
};

struct Totals {
  std::int64_t days = 0;
  std::int64_t hours_combined = 0;
  std::int64_t hours_skipped = 0;
  std::int64_t lines = 0;
  std::int64_t unpaired_primary = 0;
  std::int64_t unpaired_secondary = 0;
  std::int64_t misaligned_pairs = 0;
  std::int64_t stale_comma_fields = 0;
  std::int64_t asterisk_fields = 0;
  std::int64_t nan_fields = 0;
  std::int64_t day_files_not_matching = 0;
  RecordLosses losses;
  std::int64_t findings = 0;
};

const char* name_of(HourEnd end);
const char* name_of(DayFileState state);
const char* stream_name(int connection);  // "primary" or "secondary"

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_REPORT_H_
