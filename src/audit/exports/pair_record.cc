#include "audit/exports/pair_record.h"

#include <cmath>

#include "audit/exports/printed_value.h"

namespace corvane::audit::exports {

ExportRecord pair_record(const PairObservation& pair, const DayLinePlace& place, double max_skew_s) {
  const PrintedValues printed = printed_values(pair.values);
  ExportRecord record;
  record.run_year = place.run_year;
  record.primary_stamp = pair.values.primary_stamp;
  record.secondary_stamp = pair.values.secondary_stamp;
  record.heading = printed.heading;
  record.course = printed.course;
  record.speed = printed.speed;
  record.flags = printed.flags;
  if (std::fabs(pair.values.primary_stamp - pair.values.secondary_stamp) * 86400.0 > max_skew_s)
    record.flags |= misaligned;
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

}  // namespace corvane::audit::exports
