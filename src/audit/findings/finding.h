// A finding as data: what kind, where, and its numbers. Its words come from
// one place (finding_words.cc); its harm, from the kind's row there.
#ifndef CORVANE_AUDIT_FINDINGS_FINDING_H_
#define CORVANE_AUDIT_FINDINGS_FINDING_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "audit/hour/mend.h"
#include "audit/hour/misalignment.h"
#include "audit/report.h"

namespace corvane::audit {

enum class FindingKind : std::uint8_t {
  stop,                      // corvane would end the run here: condition, file, line, column, text
  later_stop,                // the same, after the first stop
  not_a_file,                // a FIFO, socket or device where a file is expected: file, subject, file_kind
  settings_missing,          // file
  year_out_of_range,         // numbers[0] the year
  empty_range,               // numbers[0] first day, numbers[1] last day
  day_out_of_range,          // numbers[0] first day, numbers[1] last day
  day_in_two_runs,           // file, other_file: the settings files; numbers: first day, last day, year
  missing_directory,         // file: the directory; subject: the stream; numbers[0] the hours skipped for it
  day_without_hourly_files,  //
  shared_day_file,           // file; numbers[0] the earlier day whose lines the later overwrites
  day_file_differs,          // file; numbers[0] the first differing line
  day_file_incomplete,       // file; numbers[0] the lines to write
  day_file_stale,            // file
  day_file_missing,          // file; numbers: lines to write, first day, last day (count days, as one finding)
  hour_skipped,              // file; subject: the stream; condition
  pair_limit_unpaired,       // file, other_file; numbers[0] primary, numbers[1] secondary unpaired
  unpaired,                  // file, other_file; numbers: primary, secondary unpaired, from line
  misaligned,                // file, other_file; numbers: pairs, first pair, primary line, secondary line; seconds
  stale_comma_fields,        // file, other_file; numbers[0] fields
  unwritten_values,          // numbers[0] asterisks, numbers[1] NaN
};
inline constexpr int kFindingKinds = static_cast<int>(FindingKind::unwritten_values) + 1;

struct MisalignmentDetail {
  std::optional<MisalignmentCause> cause;
  std::optional<Suggestion> suggestion;
};

// What the stop or file finding is about.
enum class Subject : std::uint8_t { none, settings_file, primary_file, secondary_file, day_file };

struct Finding {
  FindingKind kind = FindingKind::stop;
  std::optional<std::int32_t> year;  // set when the cruise has more than one settings file
  std::optional<std::int32_t> day;   // none for the settings and the whole run
  std::optional<int> hour;          // none for a day as a whole
  Subject subject = Subject::none;
  std::string file;
  std::string other_file;
  int condition = 0;
  std::int32_t line = 0;    // from 1; 0 when not about a line
  std::int32_t column = 0;  // from 1; 0 when not about a value
  std::string text;         // a value refused, or the line involved
  std::string other_text;   // stale_comma_fields: the fields and the values the day line holds for them
  std::int64_t count = 1;   // how many things of the kind this finding stands for
  // The day file and its lines that the finding affects (first and last, from 1; 0 when none).
  std::string day_file;
  std::int64_t day_file_first_line = 0;
  std::int64_t day_file_last_line = 0;
  // misaligned: what set the pairs apart, and the leave-out that realigns the hour, checked
  // (held apart: most findings have none, and the book keeps many findings).
  std::shared_ptr<const MisalignmentDetail> misalignment;
  std::int64_t numbers[4] = {};
  double seconds = 0;
  std::uint8_t file_kind = 0;  // FileKind of not_a_file
  std::uint64_t order = 0;     // set by the findings book: the order found
  // Findings of one cause over a stretch of hours or days are one: `day` and
  // `hour` are its first place, these its last (none for a single place).
  std::optional<std::int32_t> last_day;
  std::optional<int> last_hour;
  std::string last_file;  // hour_skipped: the last file skipped for
  int run = 0;            // the settings file's place in the cruise, from 0
  std::int64_t step = 0;  // the hour's (or day's) place in the walk of the cruise
};

// Whether findings of this kind that follow each other (or, for a missing
// directory, any of them) are one finding.
bool grouped(FindingKind kind);

struct FindingLook {
  const char* key;      // the kind in JSON
  // 0 where corvane stops; 1 settings and day files not as this run writes them; 2 misaligned
  // pairs; 3 values from earlier comma columns, asterisks, NaN; 4 records lost; 5 day files missing.
  int harm;
  const char* counted;  // "12 " + counted, for those not listed
};

const FindingLook& look(FindingKind kind);

// The finding as one line of text, without its place ("day 7 hour 05: ").
// Names and values are as they are: each sink escapes for its own output.
std::string describe(const Finding& finding, double max_skew_s);

// "day 7 hour 05: ", "day 7: " or "" (the settings, the whole run).
std::string place_of(const Finding& finding);

// What a stretch lost and flagged, in words, the zero counts left out:
// "7 records lost (4 hour skipped, 3 unpaired); 4 pairs misaligned"; "" when nothing.
std::string losses_words(const LineCounts& counts);

// The text of a condition as the diagnostic line gives it ("file not found").
std::string condition_text(int condition);

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_FINDINGS_FINDING_H_
