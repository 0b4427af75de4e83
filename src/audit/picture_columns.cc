/*
 * Turns a day's pairs into per-pixel columns of its chart. A pair's primary stamp, in days, picks
 * its column by its fraction of the day. Each finite series value widens that column's range, and
 * skews are converted to seconds. as_written keeps only the values the day line holds as numbers.
 */
#include "audit/picture_columns.h"

#include <cmath>
#include <cstddef>

#include "combine/day_values.h"

namespace corvane::audit {
namespace {

// Marks a value left out; add skips values that are not finite.
constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

// The day line's writer ends every number with a digit; asterisks and NaN
// end otherwise.
bool holds_number(std::string_view line, const DayColumn& column) {
  // Reads the last byte of the field; the caller has already checked that the line is at least
  // kDayTextBytes long.
  const char c = line[static_cast<std::size_t>(column.offset + column.width - 1)];
  return c >= '0' && c <= '9';
}

}  // namespace

DayValues as_written(const DayValues& values, std::string_view line) {
  // A line too short to hold every field keeps no value.
  if (line.size() < static_cast<std::size_t>(kDayTextBytes)) return {kNotANumber, kNotANumber, kNotANumber, kNotANumber, kNotANumber};
  const auto keep = [&](double value, int field) {
    return holds_number(line, kDayColumns[field]) ? value : kNotANumber;
  };
  return {keep(values.primary_stamp, 0), keep(values.secondary_stamp, 1), keep(values.secondary_field2, 2),
          keep(values.primary_field9, 3), keep(values.primary_field8, 4)};
}

// Day 200 at time 200.5 gives fraction 0.5, so column 0.5 * kPictureColumns. A time outside its
// day gives -1.
int column_of(int day, double time) {
  // Negated so that NaN falls outside too.
  const double fraction = time - day;
  if (!(fraction >= 0 && fraction < 1)) return -1;
  const int column = static_cast<int>(fraction * kPictureColumns);
  return column >= kPictureColumns ? kPictureColumns - 1 : column;  // a fraction just below 1
}

void DayColumns::mark_misaligned(int day, double primary_time) {
  if (const int column = column_of(day, primary_time); column >= 0) misaligned.set(static_cast<std::size_t>(column));
}

void DayColumns::add(int day, const DayValues& values, bool after_gap) {
  // Counted even when the pair falls outside, so that pairs == outside means nothing was drawn.
  ++pairs;
  const int column = column_of(day, values.primary_stamp);
  if (column < 0) {
    ++outside;
    return;
  }
  if (after_gap) gap_before.set(static_cast<std::size_t>(column));
  // Stamps are in days: a secondary 1/86400 day after its primary gives a skew of 1 s.
  const double skew = (values.secondary_stamp - values.primary_stamp) * 86400;
  const double by_series[kSeriesCount] = {values.secondary_field2, values.primary_field9, values.primary_field8, skew};
  for (int s = 0; s < kSeriesCount; ++s) {
    if (std::isfinite(by_series[s])) series[s][column].add(static_cast<float>(by_series[s]));
  }
}

}  // namespace corvane::audit
