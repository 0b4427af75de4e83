// The export record of a record pair as the run observer sees it.
#ifndef CORVANE_AUDIT_EXPORTS_PAIR_RECORD_H_
#define CORVANE_AUDIT_EXPORTS_PAIR_RECORD_H_

#include <cstdint>
#include <optional>
#include <string_view>

#include "audit/exports/export_record.h"
#include "combine/run_observer.h"

namespace corvane::audit::exports {

// Where a pair's day line is.
struct DayLinePlace {
  int run_year = 0;  // two digits
  std::string_view day_file;
  std::int32_t day = 0;
  std::int64_t day_file_line = 0;  // from 1
};

// The pair's day line as an export record: the times of its stamps, the
// values as `day_line` (the line as composed) prints them, both records'
// lines, and the flags: misaligned when the stamps differ by more than
// `max_skew_s` seconds (as the audit counts it), value_from_earlier_record
// for a field read between an earlier record's commas, does_not_fit and
// not_a_number from the printed fields. No position.
ExportRecord pair_record(const PairObservation& pair, std::string_view day_line, const DayLinePlace& place,
                         double max_skew_s);

// Days from 1970-01-01 to 1 January of a run's two-digit year; empty when
// the year is not two digits.
std::optional<std::int64_t> new_year_of_run(int run_year);

// The same record for many lines: `new_year` is new_year_of_run(place.run_year),
// and the line is composed only where a value's text must be read.
ExportRecord pair_record(const PairObservation& pair, const DayLinePlace& place,
                         std::optional<std::int64_t> new_year, double max_skew_s);

}  // namespace corvane::audit::exports

#endif  // CORVANE_AUDIT_EXPORTS_PAIR_RECORD_H_
