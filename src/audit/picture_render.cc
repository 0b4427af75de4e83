// The page: the hour grid with its legend, a chart per day, the findings.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "audit/picture.h"
#include "audit/picture_chart.h"
#include "audit/picture_grid.h"
#include "audit/picture_html.h"
#include "audit/picture_look.h"

namespace corvane::audit {
namespace {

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
  for (const CellLook& state : kCellLooks) {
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

void append_summary(std::string& out, const Report& report, const std::vector<DayView>& days,
                    std::size_t findings) {
  std::int64_t counts[kCellKinds] = {};
  for (const DayView& day : days) {
    for (const Cell cell : day.cells) ++counts[static_cast<int>(cell)];
  }
  out += "<p>";
  append_count(out, "", static_cast<std::int64_t>(days.size()));
  out += days.size() == 1 ? " day" : " days";
  const char* separator = ". Hours: ";
  for (int kind = 1; kind <= kCellKinds; ++kind) {
    const int index = kind % kCellKinds;  // those not in the report last
    if (counts[index] == 0) continue;
    append_count(out, separator, counts[index]);
    out += ' ';
    out += kCellLooks[index].counted;
    separator = ", ";
  }
  append_count(out, ". Findings: ", static_cast<std::int64_t>(findings));
  out += '.';
  if (report.stop) {
    if (report.stop->day) {
      out += " corvane stops on <a href=\"#";
      append_day_anchor(out, *report.stop->day);
      out += "\">";
      append_day_name(out, *report.stop->day);
      out += "</a>";
      if (report.stop->hour) {
        out += ", hour ";
        append_zero_filled(out, *report.stop->hour, 2);
      } else {
        out += ", at its day file";
      }
      out += '.';
    } else {
      out += " corvane stops at its settings file.";
    }
  }
  out += "</p>";
  if (report.settings) {
    out += "<p>Primary files ";
    append_escaped(out, report.settings->primary_prefix);
    out += "…, secondary files ";
    append_escaped(out, report.settings->secondary_prefix);
    out += "…; ";
  } else {
    out += "<p>";
  }
  out += "pairs count as aligned up to ";
  append_fixed(out, report.max_skew_s, 3);
  out += " s apart (--max-skew).</p>";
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

void append_day_heading(std::string& out, const DayView& day) {
  const DayReport& report = *day.report;
  out += "<section class=\"day\" id=\"";
  append_day_anchor(out, report.day);
  out += "\"><h3>";
  append_day_name(out, report.day);
  out += ": ";
  append_escaped(out, report.day_file);
  out += ' ';
  out += name_of(report.day_file_state);
  if (report.day_file_state == DayFileState::differs) append_count(out, " from line ", report.first_differing_line);
  append_count(out, ", ", report.lines);
  out += " lines</h3>";
  if (day.columns != nullptr && day.columns->outside > 0) {
    append_count(out, "<p>", day.columns->outside);
    out += " pairs have a primary time stamp outside the day and are not drawn.</p>";
  }
}

void append_findings(std::string& out, const std::vector<Finding>& findings, const std::vector<DayView>& days) {
  out += "<section id=\"findings\"><h2>Findings</h2>";
  if (findings.empty()) {
    out += "<p>None: the cruise is clean.</p></section>";
    return;
  }
  out += "<table><thead><tr><th>#</th><th>Day</th><th>Hour</th><th>What</th></tr></thead><tbody>";
  std::int64_t number = 0;
  for (const Finding& finding : findings) {
    const bool linked = finding.day && std::any_of(days.begin(), days.end(), [&](const DayView& day) {
                          return day.report->day == *finding.day;
                        });
    append_count(out, "<tr class=\"finding\"><td>", ++number);
    out += "</td><td>";
    if (linked) {
      out += "<a href=\"#";
      append_day_anchor(out, *finding.day);
      out += "\">";
      append_zero_filled(out, *finding.day, 3);
      out += "</a>";
    } else if (finding.day) {
      append_zero_filled(out, *finding.day, 3);
    }
    out += "</td><td>";
    if (finding.hour) append_zero_filled(out, *finding.hour, 2);
    out += "</td><td>";
    append_escaped(out, finding.text);
    out += "</td></tr>";
  }
  out += "</tbody></table></section>";
}

}  // namespace

void CruisePicture::render(std::ostream& out, const Report& report, std::string_view directory) const {
  const std::vector<Finding> findings = ranked_findings(report);
  const std::vector<DayView> days = day_views(report, findings, *this);
  bool with_none = false;
  for (const DayView& day : days) with_none |= std::find(day.cells, day.cells + 24, Cell::none) != day.cells + 24;

  std::string page;
  page += "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>";
  std::string title = "corvane-audit";
  if (report.settings) {
    title += ": year ";
    append_zero_filled(title, report.settings->year, 2);
    title += ", days ";
    append_zero_filled(title, report.settings->first_day, 3);
    title += " to ";
    append_zero_filled(title, report.settings->last_day, 3);
  }
  append_escaped(page, title);
  page += "</title>";
  append_style(page);
  page += "</head><body><h1>";
  append_escaped(page, title);
  page += "</h1><p>Run directory ";
  append_escaped(page, directory);
  page += "</p>";
  append_summary(page, report, days, findings.size());
  page += "<section id=\"hours\"><h2>Hours</h2>";
  append_cell_legend(page, with_none);
  append_grid(page, days);
  page += "</section><section id=\"days\"><h2>Days</h2>";
  append_series_legend(page);
  out << page;

  // Day by day, so that the page is never held whole.
  for (const DayView& day : days) {
    page.clear();
    append_day_heading(page, day);
    append_day_chart(page, day.report->day, day.columns, day.cells, report.max_skew_s);
    page += "</section>";
    out << page;
  }
  page.clear();
  page += "</section>";
  append_findings(page, findings, days);
  page += "</body></html>\n";
  out << page;
}

}  // namespace corvane::audit