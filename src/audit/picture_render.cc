// The page: the hour grid with its legend, a chart per day, the findings.
#include <algorithm>
#include <ostream>

#include "audit/picture.h"
#include "audit/picture_chart.h"
#include "audit/picture_html.h"
#include "audit/picture_look.h"

namespace corvane {
namespace {

// The hour grid, in pixels: a day label, 24 cells, the day file's state.
constexpr int kGridX0 = 80;
constexpr int kCellWidth = 30;
constexpr int kRowHeight = 24;
constexpr int kGridTop = 20;
constexpr int kGridWidth = kGridX0 + 24 * kCellWidth + 160;

constexpr const char* kFixedStyle =
    "body{font-family:sans-serif;margin:1em 2em;color:#000;background:#fff}"
    "h1{font-size:1.4em}h2{font-size:1.2em;margin-top:1.5em}h3{font-size:1em;margin:1.2em 0 .3em}"
    "ul.legend{list-style:none;padding:0;display:flex;flex-wrap:wrap;gap:.4em 1.5em}"
    ".sw{display:inline-block;width:1.4em;height:1em;border:1px solid #000;vertical-align:middle;"
    "margin-right:.4em;text-align:center;font-size:.8em;line-height:1em}"
    ".ln{display:inline-block;width:2em;height:0;border-top:3px solid;vertical-align:middle;margin-right:.4em}"
    ".ln.limit{border-top-style:dashed}"
    "svg text{font-family:sans-serif;font-size:11px}"
    "rect.cell{stroke:#000;stroke-width:.5}"
    ".glyph{text-anchor:middle;font-weight:bold;pointer-events:none}"
    ".hour{text-anchor:middle}"
    "rect.band{opacity:.3}rect.frame{fill:none;stroke:#000;stroke-width:.5}"
    "line.grid{stroke:#ccc;stroke-width:.5}line.tickmark{stroke:#000}"
    "line.limit{stroke-dasharray:4 3;stroke-width:1}"
    ".ylabel{text-anchor:end}.xlabel,.axis,.nodata{text-anchor:middle}.ptitle{font-weight:bold}"
    "path.line{fill:none;stroke-width:1;stroke-linecap:square}"
    "table{border-collapse:collapse}td,th{border:1px solid #999;padding:.2em .5em;text-align:left;"
    "vertical-align:top}";

void append_style(std::string& out) {
  out += "<style>";
  out += kFixedStyle;
  for (const StateLook& state : kStateLooks) {
    out += ".s-";
    out += state.key;
    out += "{fill:";
    out += state.colour;
    out += ";background:";
    out += state.colour;
    out += '}';
  }
  for (const SeriesLook* series : {&kHeadingLook, &kCourseLook, &kSpeedLook, &kSkewLook, &kLimitLook}) {
    out += ".line.";
    out += series->key;
    out += ",line.";
    out += series->key;
    out += "{stroke:";
    out += series->colour;
    out += "}.ln.";
    out += series->key;
    out += "{border-color:";
    out += series->colour;
    out += '}';
  }
  out += "</style>";
}

void append_day_name(std::string& out, int day) {
  out += "Day ";
  append_zero_filled(out, day, 3);
}

void append_day_anchor(std::string& out, int day) {
  out += "day-";
  append_integer(out, day);
}

const char* condition_meaning(int condition) {
  switch (condition) {
    case 9: return "no access";
    case 29: return "not found";
    case 30: return "open failure, e.g. in use";
    case 43: return "name refused";
    default: return "";
  }
}

const char* end_meaning(HourEnd end) {
  switch (end) {
    case HourEnd::primary_end: return "the end of the primary file";
    case HourEnd::secondary_end: return "the end of the secondary file";
    case HourEnd::pair_limit: return "the 4000-pair limit";
  }
  return "";
}

void append_count(std::string& out, const char* before, std::int64_t value) {
  out += before;
  append_integer(out, value);
}

void append_tooltip(std::string& out, int day, int hour, const HourSummary& summary, double max_skew_s) {
  std::string text;
  append_day_name(text, day);
  text += ", hour ";
  append_zero_filled(text, hour, 2);
  text += ": ";
  text += look(hour_state(summary)).meaning;
  if (summary.stop) {
    text += "\ncorvane stops: ";
    text += summary.stop_text;
  }
  if (summary.kind == HourKind::combined) {
    append_count(text, "\nrecords: primary ", summary.primary_records);
    append_count(text, ", secondary ", summary.secondary_records);
    append_count(text, "\npairs ", summary.pairs);
    text += ", ended by ";
    text += end_meaning(summary.ended_by);
    append_count(text, "\nunpaired records: primary ", summary.unpaired_primary);
    append_count(text, ", secondary ", summary.unpaired_secondary);
    text += "\nlargest time-stamp difference ";
    append_fixed(text, summary.max_skew_s, 3);
    text += " s; pairs over ";
    append_fixed(text, max_skew_s, 3);
    append_count(text, " s: ", summary.misaligned_pairs);
    append_count(text, "\nfields from earlier comma columns ", summary.stale_comma_fields);
    append_count(text, ", asterisks ", summary.asterisk_fields);
    append_count(text, ", NaN ", summary.nan_fields);
  } else if (summary.kind == HourKind::skipped) {
    text += summary.skipped_stream == Stream::primary ? "\nprimary file " : "\nsecondary file ";
    text += summary.file;
    append_count(text, " not opened: condition ", summary.condition);
    const char* meaning = condition_meaning(summary.condition);
    if (*meaning != '\0') {
      text += " (";
      text += meaning;
      text += ')';
    }
  }
  out += "<title>";
  append_escaped(out, text);
  out += "</title>";
}

std::vector<const PictureDay*> in_day_order(const std::vector<PictureDay>& days) {
  std::vector<const PictureDay*> order;
  order.reserve(days.size());
  for (const PictureDay& day : days) order.push_back(&day);
  std::stable_sort(order.begin(), order.end(),
                   [](const PictureDay* a, const PictureDay* b) { return a->day < b->day; });
  return order;
}

void append_summary(std::string& out, const PictureSettings& settings,
                    const std::vector<const PictureDay*>& days, std::size_t findings) {
  std::int64_t counts[kHourStateCount] = {};
  const PictureDay* stop_day = nullptr;
  int stop_hour = 0;
  for (const PictureDay* day : days) {
    for (int hour = 0; hour < 24; ++hour) {
      const HourSummary& summary = day->hours[static_cast<std::size_t>(hour)];
      ++counts[static_cast<int>(hour_state(summary))];
      if (summary.stop && stop_day == nullptr) {
        stop_day = day;
        stop_hour = hour;
      }
    }
  }
  out += "<p>";
  append_count(out, "", static_cast<std::int64_t>(days.size()));
  out += days.size() == 1 ? " day. Hours:" : " days. Hours:";
  const char* separator = " ";
  for (int state = 1; state <= kHourStateCount; ++state) {
    const int index = state % kHourStateCount;  // those not in the report last
    if (counts[index] == 0) continue;
    append_count(out, separator, counts[index]);
    out += ' ';
    out += kStateLooks[index].counted;
    separator = ", ";
  }
  append_count(out, ". Findings: ", static_cast<std::int64_t>(findings));
  out += '.';
  if (stop_day != nullptr) {
    out += " corvane stops on <a href=\"#";
    append_day_anchor(out, stop_day->day);
    out += "\">";
    append_day_name(out, stop_day->day);
    out += "</a>, hour ";
    append_zero_filled(out, stop_hour, 2);
    out += '.';
  }
  out += "</p><p>Primary files ";
  append_escaped(out, settings.primary_prefix);
  out += "…, secondary files ";
  append_escaped(out, settings.secondary_prefix);
  out += "…; pairs count as aligned up to ";
  append_fixed(out, settings.max_skew_s, 3);
  out += " s apart (--max-skew).</p>";
}

void append_state_legend(std::string& out, bool with_none) {
  out += "<ul class=\"legend\">";
  for (int state = with_none ? 0 : 1; state < kHourStateCount; ++state) {
    const StateLook& item = kStateLooks[state];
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

void append_grid(std::string& out, const std::vector<const PictureDay*>& days, double max_skew_s) {
  const int height = kGridTop + kRowHeight * static_cast<int>(days.size()) + 4;
  out += "<svg class=\"grid\" role=\"img\" xmlns=\"http://www.w3.org/2000/svg\" width=\"";
  append_integer(out, kGridWidth);
  out += "\" height=\"";
  append_integer(out, height);
  out += "\"><title>One row per day, one cell per hour</title>";
  for (int hour = 0; hour < 24; ++hour) {
    out += "<text class=\"hour\" x=\"";
    append_integer(out, kGridX0 + hour * kCellWidth + kCellWidth / 2);
    out += "\" y=\"14\">";
    append_zero_filled(out, hour, 2);
    out += "</text>";
  }
  int y = kGridTop;
  for (const PictureDay* day : days) {
    out += "<g class=\"day-row\" data-day=\"";
    append_integer(out, day->day);
    out += "\"><a href=\"#";
    append_day_anchor(out, day->day);
    out += "\"><text x=\"4\" y=\"";
    append_integer(out, y + 15);
    out += "\">";
    append_day_name(out, day->day);
    out += "</text></a>";
    for (int hour = 0; hour < 24; ++hour) {
      const HourSummary& summary = day->hours[static_cast<std::size_t>(hour)];
      const StateLook& state = look(hour_state(summary));
      const int x = kGridX0 + hour * kCellWidth;
      out += "<rect class=\"cell s-";
      out += state.key;
      out += "\" data-state=\"";
      out += state.key;
      out += "\" x=\"";
      append_integer(out, x + 1);
      out += "\" y=\"";
      append_integer(out, y + 1);
      out += "\" width=\"28\" height=\"20\">";
      append_tooltip(out, day->day, hour, summary, max_skew_s);
      out += "</rect>";
      if (*state.letter != '\0') {
        out += "<text class=\"glyph\" aria-hidden=\"true\" x=\"";
        append_integer(out, x + kCellWidth / 2);
        out += "\" y=\"";
        append_integer(out, y + 15);
        out += "\">";
        out += state.letter;
        out += "</text>";
      }
    }
    if (day->summarised) {
      out += "<text x=\"";
      append_integer(out, kGridX0 + 24 * kCellWidth + 8);
      out += "\" y=\"";
      append_integer(out, y + 15);
      out += "\">";
      append_escaped(out, day->summary.day_file_state);
      out += "</text>";
    }
    out += "</g>";
    y += kRowHeight;
  }
  out += "</svg>";
}

void append_series_legend(std::string& out) {
  out += "<ul class=\"legend\">";
  for (const SeriesLook* series : {&kHeadingLook, &kCourseLook, &kSpeedLook, &kSkewLook, &kLimitLook}) {
    out += "<li><span class=\"ln ";
    out += series->key;
    out += "\"></span>";
    out += series->colour_name;
    out += " line: ";
    out += series->meaning;
    out += "</li>";
  }
  out += "<li>shaded hours: skipped, the stop and after it, in the colours of the hour grid</li></ul>";
}

void append_day_heading(std::string& out, const PictureDay& day) {
  out += "<section class=\"day\" id=\"";
  append_day_anchor(out, day.day);
  out += "\"><h3>";
  append_day_name(out, day.day);
  if (day.summarised) {
    out += ": ";
    append_escaped(out, day.summary.day_file);
    out += ' ';
    append_escaped(out, day.summary.day_file_state);
    append_count(out, ", ", day.summary.lines);
    out += " lines";
  }
  out += "</h3>";
  if (day.columns && day.columns->outside > 0) {
    append_count(out, "<p>", day.columns->outside);
    out += " pairs have a primary time stamp outside the day and are not drawn.</p>";
  }
}

void append_findings(std::string& out, const std::vector<PictureFinding>& findings,
                     const std::vector<const PictureDay*>& days) {
  out += "<section id=\"findings\"><h2>Findings</h2>";
  if (findings.empty()) {
    out += "<p>None: the cruise is clean.</p></section>";
    return;
  }
  std::vector<const PictureFinding*> order;
  order.reserve(findings.size());
  for (const PictureFinding& finding : findings) order.push_back(&finding);
  std::stable_sort(order.begin(), order.end(),
                   [](const PictureFinding* a, const PictureFinding* b) { return a->rank < b->rank; });
  out += "<table><thead><tr><th>#</th><th>Kind</th><th>Day</th><th>Hour</th><th>What</th></tr></thead><tbody>";
  std::int64_t number = 0;
  for (const PictureFinding* finding : order) {
    const bool linked = std::any_of(days.begin(), days.end(),
                                    [&](const PictureDay* day) { return day->day == finding->day; });
    append_count(out, "<tr class=\"finding\"><td>", ++number);
    out += "</td><td>";
    append_escaped(out, finding->kind);
    out += "</td><td>";
    if (linked) {
      out += "<a href=\"#";
      append_day_anchor(out, finding->day);
      out += "\">";
      append_zero_filled(out, finding->day, 3);
      out += "</a>";
    }
    out += "</td><td>";
    if (finding->hour >= 0) append_zero_filled(out, finding->hour, 2);
    out += "</td><td>";
    append_escaped(out, finding->text);
    out += "</td></tr>";
  }
  out += "</tbody></table></section>";
}

}  // namespace

void render_picture(std::ostream& out, const PictureSettings& settings, const std::vector<PictureDay>& days,
                    const std::vector<PictureFinding>& findings) {
  const std::vector<const PictureDay*> order = in_day_order(days);
  bool with_none = false;
  for (const PictureDay* day : order) {
    for (const HourSummary& hour : day->hours) with_none |= hour_state(hour) == HourState::none;
  }

  std::string page;
  page += "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>";
  std::string title = "corvane-audit: year ";
  append_zero_filled(title, settings.year, 2);
  title += ", days ";
  append_zero_filled(title, settings.first_day, 3);
  title += " to ";
  append_zero_filled(title, settings.last_day, 3);
  append_escaped(page, title);
  page += "</title>";
  append_style(page);
  page += "</head><body><h1>";
  append_escaped(page, title);
  page += "</h1><p>Run directory ";
  append_escaped(page, settings.directory);
  page += "</p>";
  append_summary(page, settings, order, findings.size());
  page += "<section id=\"hours\"><h2>Hours</h2>";
  append_state_legend(page, with_none);
  append_grid(page, order, settings.max_skew_s);
  page += "</section><section id=\"days\"><h2>Days</h2>";
  append_series_legend(page);
  out << page;

  // Day by day, so that the page is never held whole.
  for (const PictureDay* day : order) {
    page.clear();
    append_day_heading(page, *day);
    append_day_chart(page, *day, settings.max_skew_s);
    page += "</section>";
    out << page;
  }
  page.clear();
  page += "</section>";
  append_findings(page, findings, order);
  page += "</body></html>\n";
  out << page;
}

}  // namespace corvane
