/*
 * Turns one observed record pair into an ExportRecord. Both public overloads end in record_of. The
 * first reads the values from a composed day line and works out the run's new year itself. The
 * second lets printed_values compose text only where it must, and takes a new year that the caller
 * worked out once through new_year_of_run.
 */
#include "audit/exports/pair_record.h"

#include <cmath>
#include <cstdint>

#include "audit/exports/printed_value.h"
#include "audit/exports/utc_time.h"

namespace corvane::audit::exports {

namespace {

ExportRecord record_of(const PairObservation& pair, const PrintedValues& printed, const DayLinePlace& place,
                       std::optional<std::int64_t> new_year, double max_skew_s) {
  ExportRecord record;
  record.run_year = place.run_year;
  // When the run year is not two digits there is no new year, and both times stay empty.
  if (new_year) {
    record.time = instant_after_new_year(*new_year, pair.values.primary_stamp);
    record.secondary_time = instant_after_new_year(*new_year, pair.values.secondary_stamp);
  }
  record.heading = printed.heading;
  record.course = printed.course;
  record.speed = printed.speed;
  record.flags = printed.flags;
  // The factor 86400 turns the stamp difference into seconds; stamps 1.1 s apart with max_skew_s
  // 1.0 set misaligned, and 0.9 s apart do not.
  if (std::fabs(pair.values.primary_stamp - pair.values.secondary_stamp) * 86400.0 > max_skew_s) record.flags |= misaligned;
  if (pair.stale_secondary_field2 || pair.stale_primary_field9 || pair.stale_primary_field8) {
    record.flags |= value_from_earlier_record;
  }
  record.day_file = place.day_file;
  record.day = place.day;
  record.day_file_line = place.day_file_line;
  record.primary_line = pair.pair + 1;
  record.secondary_line = pair.pair + 1;
  return record;
}

}  // namespace

std::optional<std::int64_t> new_year_of_run(int run_year) {
  const std::optional<int> year = year_from_two_digits(run_year);
  if (!year) return std::nullopt;
  return days_to_new_year(*year);
}

ExportRecord pair_record(const PairObservation& pair, std::string_view day_line, const DayLinePlace& place,
                         double max_skew_s) {
  return record_of(pair, printed_values(pair.values, day_line), place, new_year_of_run(place.run_year), max_skew_s);
}

ExportRecord pair_record(const PairObservation& pair, const DayLinePlace& place, std::optional<std::int64_t> new_year,
                         double max_skew_s) {
  return record_of(pair, printed_values(pair.values), place, new_year, max_skew_s);
}

}  // namespace corvane::audit::exports
