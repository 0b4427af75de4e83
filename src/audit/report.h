// What corvane-audit found, as plain data: filled by the audit, read by the
// renderers (text and JSON), each of which only lays it out.
#ifndef CORVANE_AUDIT_REPORT_H_
#define CORVANE_AUDIT_REPORT_H_

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "combine/hour.h"

namespace corvane::audit {

struct SettingsValues {
  std::string primary_prefix;    // as trimmed for the file names
  std::string secondary_prefix;
  std::int32_t first_day = 0;
  std::int32_t last_day = 0;
  std::int32_t year = 0;
};

struct Warning {
  std::string kind;  // a word, such as "year_out_of_range"
  std::string message;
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
  // the condition and the file.
  int skipped_connection = 0;
  int condition = 0;
  std::string file;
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
};

enum class DayFileState { matches, missing, incomplete, differs, stale };

struct DayReport {
  std::int32_t day = 0;
  std::string day_file;
  std::int64_t lines = 0;  // day lines this run would write
  DayFileState day_file_state = DayFileState::missing;
  std::int64_t first_differing_line = 0;  // from 1, with `differs`
  std::vector<HourReport> hours;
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
  std::int64_t findings = 0;
};

struct Report {
  double max_skew_s = 1.0;
  std::optional<SettingsValues> settings;  // none when the settings file could not be read at all
  std::vector<Warning> warnings;
  std::optional<Stop> stop;  // the first condition corvane would end the run with
  std::vector<DayReport> days;
  Totals totals;
};

const char* name_of(HourEnd end);
const char* name_of(DayFileState state);
const char* stream_name(int connection);  // "primary" or "secondary"

// The text of a condition as the diagnostic line gives it ("file not found").
std::string condition_text(int condition);

// printf into a string of at most 511 characters; for the report's texts.
std::string format(const char* pattern, auto... values) {
  char text[512];
  std::snprintf(text, sizeof text, pattern, values...);
  return text;
}

// A finding with its place: no day for the settings, no hour for a day file.
struct Finding {
  int rank = 0;  // the most serious is 0
  std::optional<std::int32_t> day;
  std::optional<int> hour;
  std::string text;
};

// The findings, the most serious first; empty for a clean cruise.
std::vector<Finding> ranked_findings(const Report& report);

// One line per finding, the most serious first; empty for a clean cruise.
std::vector<std::string> findings(const Report& report);

// Fills the totals (findings included) from the days.
void add_up(Report& report);

// 0 with no finding, 1 otherwise.
int exit_status(const Report& report);

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_REPORT_H_
