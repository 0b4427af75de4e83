/*
 * Builds one day's chart as SVG text from the per-column value ranges in DayColumns.
 * append_day_chart first shades hours that were not combined and draws the three-hour grid. It
 * then fills three stacked panels: angles, speed, and time-stamp difference. For each panel it
 * widens a DataRange over the panel's series and picks a ValueAxis. It writes the frame and tick
 * labels with append_panel and the line with series_path. Misaligned runs are written before the
 * skew panel's frame and line, so they are painted beneath them.
 */
#include "audit/picture_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <tuple>

#include "audit/picture_html.h"
#include "audit/picture_look.h"

namespace corvane::audit {
namespace {

// Geometry of a day's chart, in pixels.
constexpr int kWidth = 800;
// Left margin for the y labels; the plot runs from y 20 to 258, and the height of 296 leaves room
// for the hour labels at 272 and the axis title at 290.
constexpr int kX0 = 56;
constexpr int kPlotTop = 20;
constexpr int kPlotBottom = 258;
constexpr int kHeight = 296;

// title_y is the baseline of the panel's title; top and height are the panel's box in pixels.
struct Panel {
  int title_y;
  int top;
  int height;
};
// Angles fill 20 to 100, speed 124 to 174 and skew 198 to 258, so the skew panel ends on
// kPlotBottom.
constexpr Panel kAnglePanel = {14, 20, 80};
constexpr Panel kSpeedPanel = {118, 124, 50};
constexpr Panel kSkewPanel = {192, 198, 60};

// Starts inverted at +inf/-inf so it reads as empty until a column widens it; the negated test
// also counts NaN bounds as empty.
struct DataRange {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  bool empty() const { return !(low <= high); }
};

// A null `columns` (a day with no pair) leaves the range as it was.
void widen(DataRange& range, const DayColumns* columns, Series series) {
  if (columns == nullptr) return;
  for (const ColumnRange& column : columns->series[series]) {
    if (column.empty()) continue;
    range.low = std::min(range.low, static_cast<double>(column.low));
    range.high = std::max(range.high, static_cast<double>(column.high));
  }
}

// axis.high maps to `top` and axis.low to `top + height`, e.g. 90 on the 0 to 360 angle axis in
// the angle panel gives 20 + 0.75 * 80 = 80. The clamp keeps values past the axis inside the
// panel.
int pixel_y(double value, const ValueAxis& axis, int top, int height) {
  const double fraction = (axis.high - value) / (axis.high - axis.low);
  const long y = top + std::lround(fraction * height);
  return static_cast<int>(std::clamp<long>(y, top, top + height));
}

// Step 0.5 gives ceil(0.301) = 1 decimal and 0.05 gives 2. The 1e-9 keeps an exact power of ten
// such as 0.1 at 1 decimal instead of 2.
int label_decimals(double step) {
  return step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
}

void append_attribute(std::string& out, const char* name, std::int64_t value) {
  out += ' ';
  out += name;
  out += "=\"";
  append_integer(out, value);
  out += '"';
}

void append_line(std::string& out, const char* css_class, int x1, int y1, int x2, int y2) {
  out += "<line class=\"";
  out += css_class;
  out += '"';
  append_attribute(out, "x1", x1);
  append_attribute(out, "y1", y1);
  append_attribute(out, "x2", x2);
  append_attribute(out, "y2", y2);
  out += "/>";
}

void append_text_start(std::string& out, const char* css_class, int x, int y) {
  out += "<text class=\"";
  out += css_class;
  out += '"';
  append_attribute(out, "x", x);
  append_attribute(out, "y", y);
  out += '>';
}

// Ticks run from axis.low in whole steps, at most 41 of them. The 1e-6 tolerance lets the top tick
// through when rounding puts low + i * step a hair above high.
void append_panel(std::string& out, const Panel& panel, const char* title, const ValueAxis& axis) {
  append_text_start(out, "ptitle", kX0, panel.title_y);
  out += title;
  out += "</text><rect class=\"frame\"";
  append_attribute(out, "x", kX0);
  append_attribute(out, "y", panel.top);
  append_attribute(out, "width", kPictureColumns);
  append_attribute(out, "height", panel.height);
  out += "/>";
  const int decimals = label_decimals(axis.step);
  for (int i = 0; i <= 40; ++i) {
    const double value = axis.low + i * axis.step;
    if (value > axis.high + axis.step * 1e-6) break;
    const int y = pixel_y(value, axis, panel.top, panel.height);
    append_line(out, "tickmark", kX0 - 4, y, kX0, y);
    append_text_start(out, "ylabel", kX0 - 6, y + 4);
    append_fixed(out, value, decimals);
    out += "</text>";
  }
}

void append_path(std::string& out, const DayColumns* columns, Series series, const char* css_class,
                 const ValueAxis& axis, const Panel& panel) {
  if (columns == nullptr) return;
  // Heading and course are angles, so their lines break where they wrap past 360.
  const bool wraps = series == kHeading || series == kCourse;
  const std::string d = series_path(*columns, series, axis, kX0, panel.top, panel.height, wraps);
  if (d.empty()) return;
  out += "<path class=\"line ";
  out += css_class;
  out += "\" d=\"";
  out += d;
  out += "\"/>";
}

// Each run of columns with misaligned pairs, joined across columns without
// pairs: shaded in the time-stamp panel and a bar under the chart.
void append_misaligned(std::string& out, const DayColumns& columns) {
  // A run starts at a marked column and goes on through marked columns and through columns with no
  // skew value. It stops at the first unmarked column that has one. With 10 marked, 11 empty, 12
  // marked and 13 holding an aligned pair, the run covers 10 to 12, width 3.
  const auto marked = [&](int column) { return columns.misaligned[static_cast<std::size_t>(column)]; };
  const auto empty = [&](int column) { return columns.series[kSkew][column].empty(); };
  for (int column = 0; column < kPictureColumns;) {
    if (!marked(column)) {
      ++column;
      continue;
    }
    // Advanced only past marked columns, so empty columns after the last marked one stay outside
    // the run.
    int end = column + 1;  // past the run
    for (int next = end; next < kPictureColumns; ++next) {
      if (marked(next)) {
        end = next + 1;
      } else if (!empty(next)) {
        break;
      }
    }
    // The same run gives a band over the skew panel and a 4-pixel bar just under the plot, from
    // 259 to 263, above the hour labels.
    for (const auto& [css_class, top, height] :
         {std::tuple{"misaligned band", kSkewPanel.top, kSkewPanel.height},
          std::tuple{"misaligned bar", kPlotBottom + 1, 4}}) {
      out += "<rect class=\"";
      out += css_class;
      out += '"';
      append_attribute(out, "x", kX0 + column);
      append_attribute(out, "y", top);
      append_attribute(out, "width", end - column);
      append_attribute(out, "height", height);
      out += "/>";
    }
    column = end;
  }
}

}  // namespace

// The step is about a quarter of the span, rounded up to 1, 2 or 5 times a power of ten, with the
// ends floored and ceiled to it. Speeds 0 to 12.5 give a raw step of 3.125, so step 5 and axis 0
// to 15. Equal ends such as 0 and 0 become 0 to 1, with raw step 0.25, so step 0.5. Either way
// high ends above low, so pixel_y never divides by zero.
ValueAxis nice_axis(double low, double high) {
  if (!(high > low)) high = low + 1;
  const double raw = (high - low) / 4;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double ratio = raw / magnitude;
  const double step = (ratio <= 1 ? 1 : ratio <= 2 ? 2 : ratio <= 5 ? 5 : 10) * magnitude;
  return {std::floor(low / step) * step, std::ceil(high / step) * step, step};
}

std::string series_path(const DayColumns& columns, Series series, const ValueAxis& axis, int x0, int top,
                        int height, bool wraps) {
  // `open` is whether a subpath has begun and `gap` whether the next drawn column must start a new
  // one. `x` is just past the last column drawn and `y` is the pen's current height.
  std::string d;
  bool open = false;
  bool gap = false;
  int x = 0;
  int y = 0;
  int pending_h = 0;  // horizontal run not written yet
  float last_low = 0, last_high = 0;  // the values of the last column drawn
  const auto flush = [&] {
    if (pending_h == 0) return;
    d += 'h';
    append_integer(d, pending_h);
    pending_h = 0;
  };
  const auto vertical_to = [&](int to) {
    if (to == y) return;
    flush();
    d += 'V';
    append_integer(d, to);
    y = to;
  };
  // Empty columns set no gap: a line is joined horizontally across them, and only gap_before or a
  // wrap breaks it.
  for (int column = 0; column < kPictureColumns; ++column) {
    if (columns.gap_before[static_cast<std::size_t>(column)]) gap = true;
    const ColumnRange& range = columns.series[series][column];
    if (range.empty()) continue;
    if (wraps) {
      if (range.high - range.low > 180) {
        gap = true;
        continue;
      }
      // last_low and last_high change only for drawn columns, so the wrap test compares with the
      // last column actually on the line.
      if (open && (range.low - last_high > 180 || last_low - range.high > 180)) gap = true;
      last_low = range.low;
      last_high = range.high;
    }
    const int top_y = pixel_y(range.high, axis, top, height);
    const int bottom_y = pixel_y(range.low, axis, top, height);
    const int column_x = x0 + column;
    if (!open || gap) {
      // Flushes first so that the previous subpath's trailing pixel of width is written before the
      // move.
      flush();
      d += 'M';
      append_integer(d, column_x);
      d += ' ';
      append_integer(d, top_y);
      y = top_y;
      vertical_to(bottom_y);
      open = true;
      gap = false;
    } else {
      // Columns 0 (y 50 to 60) and 1 (y 55 to 58) at x0 56 give "M56 50V60h1V58V55h1": from y 60
      // the bottom end 58 is nearer, so it comes first.
      pending_h += column_x - x;
      // The nearer end first, so that the line does not double back.
      const bool top_first = std::abs(y - top_y) <= std::abs(y - bottom_y);
      vertical_to(top_first ? top_y : bottom_y);
      vertical_to(top_first ? bottom_y : top_y);
    }
    // Each column is one pixel wide.
    pending_h += 1;
    x = column_x + 1;
  }
  flush();
  return d;
}

void append_day_chart(std::string& out, const DayKey& key, const DayColumns* columns, const Cell (&cells)[24],
                      double max_skew_s) {
  out += "<svg class=\"chart\" role=\"img\" xmlns=\"http://www.w3.org/2000/svg\"";
  append_attribute(out, "width", kWidth);
  append_attribute(out, "height", kHeight);
  out += " viewBox=\"0 0 ";
  append_integer(out, kWidth);
  out += ' ';
  append_integer(out, kHeight);
  out += "\"><title>";
  append_day_name(out, key);
  out += ": heading, course, speed and time-stamp difference over the day</title>";

  // Hours that are neither combined nor shown in the grid as such are shaded.
  for (int hour = 0; hour < 24; ++hour) {
    const Cell cell = cells[hour];
    // Only stop, after-stop and skipped hours are shaded, each with a class from its look's key.
    if (cell == Cell::clean || cell == Cell::findings || cell == Cell::misaligned || cell == Cell::none) continue;
    out += "<rect class=\"band s-";
    out += look(cell).key;
    out += '"';
    append_attribute(out, "x", kX0 + hour * kColumnsPerHour);
    append_attribute(out, "y", kPlotTop);
    append_attribute(out, "width", kColumnsPerHour);
    append_attribute(out, "height", kPlotBottom - kPlotTop);
    out += "/>";
  }
  // Nine lines, every three hours from 00:00 to the right edge at 24:00.
  for (int hour = 0; hour <= 24; hour += 3) {
    const int x = kX0 + hour * kColumnsPerHour;
    append_line(out, "grid", x, kPlotTop, x, kPlotBottom);
    append_text_start(out, "xlabel", x, kPlotBottom + 14);
    append_zero_filled(out, hour, 2);
    out += ":00</text>";
  }

  DataRange angles;
  widen(angles, columns, kHeading);
  widen(angles, columns, kCourse);
  // Angles keep a fixed 0 to 360 axis in steps of 90 unless a value falls outside it; then the
  // wider axis still includes 0 and 360.
  ValueAxis angle_axis = {0, 360, 90};
  if (!angles.empty() && (angles.low < 0 || angles.high > 360)) {
    angle_axis = nice_axis(std::min(angles.low, 0.0), std::max(angles.high, 360.0));
  }
  append_panel(out, kAnglePanel, "heading (thin blue, over) and course over ground (wide orange), degrees",
               angle_axis);
  // Course is drawn before heading so that the thin heading line lies over the wide course line.
  append_path(out, columns, kCourse, kCourseLook.key, angle_axis, kAnglePanel);
  append_path(out, columns, kHeading, kHeadingLook.key, angle_axis, kAnglePanel);

  DataRange speeds;
  widen(speeds, columns, kSpeed);
  const ValueAxis speed_axis =
      speeds.empty() ? nice_axis(0, 1) : nice_axis(std::min(speeds.low, 0.0), std::max(speeds.high, 0.0));
  append_panel(out, kSpeedPanel, "speed over ground", speed_axis);
  append_path(out, columns, kSpeed, kSpeedLook.key, speed_axis, kSpeedPanel);

  DataRange skews;
  widen(skews, columns, kSkew);
  // The skew axis always includes 0. With a limit, the top reaches at least 1.5 * max_skew_s, and
  // the bottom is pushed below -1.5 * max_skew_s only when some skew is negative.
  double skew_low = skews.empty() ? 0 : std::min(skews.low, 0.0);
  double skew_high = skews.empty() ? 0 : std::max(skews.high, 0.0);
  const bool limit = std::isfinite(max_skew_s) && max_skew_s > 0;
  if (limit) {
    skew_high = std::max(skew_high, 1.5 * max_skew_s);
    if (skew_low < 0) skew_low = std::min(skew_low, -1.5 * max_skew_s);
  }
  const ValueAxis skew_axis = nice_axis(skew_low, skew_high);
  if (columns != nullptr) append_misaligned(out, *columns);
  append_panel(out, kSkewPanel, "time-stamp difference in the pair (secondary less primary), seconds",
               skew_axis);
  if (limit) {
    for (const double at : {max_skew_s, -max_skew_s}) {
      // With max_skew_s 2 and skews 0 to 0.3, the axis is 0 to 3: the +2 line is drawn and the -2
      // line, below the axis, is skipped.
      if (at < skew_axis.low) continue;
      const int y = pixel_y(at, skew_axis, kSkewPanel.top, kSkewPanel.height);
      append_line(out, "limit", kX0, y, kX0 + kPictureColumns, y);
    }
  }
  append_path(out, columns, kSkew, kSkewLook.key, skew_axis, kSkewPanel);

  // pairs equals outside when every pair of the day fell outside its columns, so nothing was
  // drawn.
  if (columns == nullptr || columns->pairs == columns->outside) {
    append_text_start(out, "nodata", kX0 + kPictureColumns / 2, (kPlotTop + kPlotBottom) / 2);
    out += "no pairs drawn on this day</text>";
  }
  append_text_start(out, "axis", kX0 + kPictureColumns / 2, kHeight - 6);
  out += "time of day, from the primary time stamp (hours)</text></svg>";
}

}  // namespace corvane::audit
