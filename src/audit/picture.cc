/*
 * Pieces of the audit's HTML picture are built here: day chart columns with misalignment marks, a
 * record of which days have anchors, links to those days, and the cell class of an hour.
 */
#include "audit/picture.h"

#include <algorithm>
#include <cmath>

#include "files/connection_numbers.h"

namespace corvane::audit {

void DayChart::add(std::int32_t day, int hour, const PairFacts& pair, double max_skew_s) {
  // A column follows a gap unless the hour repeats or follows the last one; for example, last_hour
  // 4 and then hour 6 is a gap.
  const bool after_gap = hour != last_hour && hour != last_hour + 1;
  last_hour = hour;
  columns.add(day, pair.written, after_gap);
  // The stamps are in days, so the difference times 86400 gives seconds to compare with
  // max_skew_s.
  const double skew = std::fabs(pair.values.primary_stamp - pair.values.secondary_stamp) * 86400.0;
  if (skew > max_skew_s) columns.mark_misaligned(day, pair.values.primary_stamp);
}

void DayLinks::add(const DayKey& key) {
  // Days outside 0..366 cannot index the per-year bitset, so up to 1000 are kept in a list and any
  // more are dropped.
  if (key.day < 0 || key.day > 366) {
    if (odd_days_.size() < 1000) odd_days_.push_back(key);
    return;
  }
  auto year = std::find_if(years_.begin(), years_.end(), [&](const auto& y) { return y.first == key.year; });
  if (year == years_.end()) year = years_.insert(years_.end(), {key.year, {}});
  year->second.set(static_cast<std::size_t>(key.day));
}

std::optional<DayKey> DayLinks::find(std::int32_t day) const {
  if (day < 0 || day > 366) {
    for (const DayKey& key : odd_days_) {
      if (key.day == day) return key;
    }
    return std::nullopt;
  }
  // The first year with the day set wins, so a day number set in two years links to the year added
  // first.
  for (const auto& [year, days] : years_) {
    if (days[static_cast<std::size_t>(day)]) return DayKey{year, day};
  }
  return std::nullopt;
}

void append_day_link(std::string& out, const DayLinks& links, std::int32_t day, std::int32_t year,
                     void (*name)(std::string&, const DayKey&)) {
  const std::optional<DayKey> key = links.find(day);
  if (!key) {
    name(out, {year, day});
    return;
  }
  out += "<a href=\"#";
  append_day_anchor(out, *key);
  out += "\">";
  name(out, *key);
  out += "</a>";
}

Cell cell_of(const HourReport& hour, bool has_findings) {
  if (hour.after_stop) return Cell::after_stop;
  if (hour.stop) return Cell::stop;
  if (hour.state == HourState::skipped) {
    return hour.skipped_connection == kSecondaryConnection ? Cell::skipped_secondary : Cell::skipped_primary;
  }
  if (hour.misaligned_pairs > 0) return Cell::misaligned;
  return has_findings ? Cell::findings : Cell::clean;
}

}  // namespace corvane::audit
