// A day's quick-look chart: heading and course, speed, and the time-stamp
// difference of each pair with the --max-skew lines, over the day's time.
#ifndef CORVANE_AUDIT_PICTURE_CHART_H_
#define CORVANE_AUDIT_PICTURE_CHART_H_

#include <cstdint>
#include <string>

#include "audit/picture.h"
#include "audit/picture_columns.h"

namespace corvane::audit {

// A value axis: the range drawn and the step between labelled ticks.
struct ValueAxis {
  double low;
  double high;
  double step;
};

// A range from `low` to `high` widened to whole steps of 1, 2 or 5 times a
// power of ten, about four of them.
ValueAxis nice_axis(double low, double high);

// The SVG path ("M", "V", "h") of one series from x0 over the columns, y
// from `top` (at axis.high) to `top + height` (at axis.low). A column is one
// pixel wide; columns are joined unless a gap lies between them. An angle
// (`wraps`) is not joined where it wraps between 359 and 0: across
// neighbouring columns more than 180 apart, or within a column that spans
// more than 180, which is left out.
std::string series_path(const DayColumns& columns, Series series, const ValueAxis& axis, int x0, int top,
                        int height, bool wraps = false);

// Appends the SVG of one day's chart; `columns` may be null (no pair). The
// hours of `cells` that were not combined are shaded.
void append_day_chart(std::string& out, const DayKey& key, const DayColumns* columns, const Cell (&cells)[24],
                      double max_skew_s);

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_PICTURE_CHART_H_
