/*
 * Turns a day's report and findings into a DayView and writes it as one row of an SVG hour grid.
 * day_view files each HourReport and finding under its hour and picks the hour's cell.
 * append_grid_start, then append_grid_row once per day with rows counted from 0, then
 * append_grid_end must come in that order, since the start opens the svg element and sizes it for
 * all rows. Each cell is a rect whose SVG title child carries the tooltip.
 */
#include "audit/picture_grid.h"

#include "audit/picture_html.h"
#include "audit/picture_look.h"

namespace corvane::audit {
namespace {

// The hour grid, in pixels: a day label, 24 cells, the day file's state.
constexpr int kGridX0 = 80;
// Each hour takes a 30 by 24 pixel slot; rows draw their rects 28 by 20 at one pixel in, leaving a
// gap between neighbours.
constexpr int kCellWidth = 30;
constexpr int kRowHeight = 24;
constexpr int kGridTop = 20;
// 80 for the day label, 720 for the 24 hours, 160 for the day file's state: 960 in all.
constexpr int kGridWidth = kGridX0 + 24 * kCellWidth + 160;

const char* end_meaning(HourEnd end) {
  switch (end) {
    case HourEnd::primary_end: return "the end of the primary file";
    case HourEnd::secondary_end: return "the end of the secondary file";
    case HourEnd::pair_limit: return "the pair limit";
    case HourEnd::stopped: return "a condition corvane stops at";
  }
  // Reached only for a value outside the four listed ends, which gets an empty text.
  return "";
}

// The text is built whole and escaped once, keeping its line feeds; browsers show an SVG title as
// the hover text of its parent rect.
void append_tooltip(std::string& out, const DayView& day, int hour, double max_skew_s) {
  std::string text;
  append_day_name(text, day.key);
  text += ", hour ";
  append_zero_filled(text, hour, 2);
  text += ": ";
  text += look(day.cells[hour]).meaning;
  // Only combined hours that have a report get the counts; other hours show just their meaning and
  // any findings.
  if (const HourReport* h = day.hours[hour]; h != nullptr && h->state == HourState::combined) {
    append_count(text, "\nrecords: primary ", h->primary_records);
    append_count(text, ", secondary ", h->secondary_records);
    append_count(text, "\npairs ", h->pairs);
    text += ", ended by ";
    text += end_meaning(h->ended_by);
    append_count(text, "\nunpaired records: primary ", h->unpaired_primary);
    append_count(text, ", secondary ", h->unpaired_secondary);
    text += "\nlargest time-stamp difference ";
    append_fixed(text, h->max_skew_s, 3);
    append_count(text, " s, pairs over the limit ", h->misaligned_pairs);
    append_count(text, "\nfields from earlier comma columns ", h->stale_comma_fields);
    append_count(text, ", asterisks ", h->asterisk_fields);
    append_count(text, ", NaN ", h->nan_fields);
  }
  for (const Finding* finding : day.findings[hour]) {
    text += "\n- ";
    text += place_of(*finding) + describe(*finding, max_skew_s);
  }
  out += "<title>";
  append_escaped(out, text);
  out += "</title>";
}

}  // namespace

// The view points into `day` and `findings`, so both must outlive it. Hours numbered outside 0 to
// 23 are ignored, and of two reports for one hour the later wins; findings with no hour, or one
// out of range, join no cell. Hours without a report keep the zero cell, which look() shows as the
// first entry, not in the report.
DayView day_view(std::int32_t year, const DayReport& day, std::span<const Finding> findings,
                 const DayColumns* columns) {
  DayView view;
  view.key = {year, day.day};
  view.report = &day;
  view.columns = columns;
  for (const HourReport& hour : day.hours) {
    if (hour.hour >= 0 && hour.hour < 24) view.hours[hour.hour] = &hour;
  }
  for (const Finding& finding : findings) {
    if (finding.hour && *finding.hour >= 0 && *finding.hour < 24) view.findings[*finding.hour].push_back(&finding);
  }
  for (int hour = 0; hour < 24; ++hour) {
    if (view.hours[hour] != nullptr) view.cells[hour] = cell_of(*view.hours[hour], !view.findings[hour].empty());
  }
  return view;
}

void append_cell_legend(std::string& out, bool with_none) {
  out += "<ul class=\"legend\">";
  // Starting at kind 1 leaves out the first entry, the one for hours not in the report.
  for (int kind = with_none ? 0 : 1; kind < kCellKinds; ++kind) {
    const CellLook& item = kCellLooks[kind];
    out += "<li><span class=\"sw s-";
    out += item.key;
    out += "\">";
    out += item.letter;
    out += "</span>";
    out += item.colour_name;
    out += ": ";
    out += item.meaning;
    out += "</li>";
  }
  out += "</ul>";
}

void append_grid_start(std::string& out, std::int64_t rows) {
  // 20 for the hour labels, 24 per row and 4 below: 3 rows give 96.
  const std::int64_t height = kGridTop + kRowHeight * rows + 4;
  out += "<svg class=\"grid\" xmlns=\"http://www.w3.org/2000/svg\" width=\"";
  append_integer(out, kGridWidth);
  out += "\" height=\"";
  append_integer(out, height);
  out += "\"><title>One row per day, one cell per hour</title><text x=\"4\" y=\"14\">year-day</text>";
  for (int hour = 0; hour < 24; ++hour) {
    out += "<text class=\"hour\" x=\"";
    append_integer(out, kGridX0 + hour * kCellWidth + kCellWidth / 2);
    out += "\" y=\"14\">";
    append_zero_filled(out, hour, 2);
    out += "</text>";
  }
}

void append_grid_row(std::string& out, const DayView& day, std::int64_t row, double max_skew_s) {
  // Row 2 starts at y 68; its texts sit 15 lower, at 83.
  const std::int64_t y = kGridTop + kRowHeight * row;
  out += "<g class=\"day-row\" data-day=\"";
  append_day_short(out, day.key);
  out += "\"><a href=\"#";
  append_day_anchor(out, day.key);
  out += "\"><text x=\"4\" y=\"";
  append_integer(out, y + 15);
  out += "\">";
  append_day_short(out, day.key);
  out += "</text></a>";
  for (int hour = 0; hour < 24; ++hour) {
    const CellLook& cell = look(day.cells[hour]);
    const int x = kGridX0 + hour * kCellWidth;
    out += "<rect class=\"cell s-";
    out += cell.key;
    out += "\" data-state=\"";
    out += cell.key;
    out += "\" x=\"";
    append_integer(out, x + 1);
    out += "\" y=\"";
    append_integer(out, y + 1);
    out += "\" width=\"28\" height=\"20\">";
    append_tooltip(out, day, hour, max_skew_s);
    out += "</rect>";
    // The clean look has an empty letter, so its cells get no glyph.
    if (*cell.letter != '\0') {
      out += "<text class=\"glyph g-";
      out += cell.key;
      out += "\" aria-hidden=\"true\" x=\"";
      append_integer(out, x + kCellWidth / 2);
      out += "\" y=\"";
      append_integer(out, y + 15);
      out += "\">";
      out += cell.letter;
      out += "</text>";
    }
  }
  out += "<text x=\"";
  // The day file's state goes right of the last hour, at x 808.
  append_integer(out, kGridX0 + 24 * kCellWidth + 8);
  out += "\" y=\"";
  append_integer(out, y + 15);
  out += "\">";
  out += name_of(day.report->day_file_state);
  out += "</text></g>";
}

void append_grid_end(std::string& out) { out += "</svg>"; }

}  // namespace corvane::audit
