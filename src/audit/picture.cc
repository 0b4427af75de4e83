#include "audit/picture.h"

#include "files/connection_numbers.h"

namespace corvane::audit {

void DayChart::add(std::int32_t day, int hour, const DayLineValues& written) {
  const bool after_gap = hour != last_hour && hour != last_hour + 1;
  last_hour = hour;
  columns.add(day, written, after_gap);
}

Cell cell_of(const HourReport& hour, bool has_findings) {
  if (hour.after_stop) return Cell::after_stop;
  if (hour.stop) return Cell::stop;
  if (hour.state == HourState::skipped) {
    return hour.skipped_connection == kSecondaryConnection ? Cell::skipped_secondary : Cell::skipped_primary;
  }
  return has_findings ? Cell::findings : Cell::clean;
}

}  // namespace corvane::audit
