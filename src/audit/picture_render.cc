// The page, in the order it is read: the summary and the findings, the hour
// grid with its legend, a chart per day.
#include <algorithm>
#include <cerrno>
#include <span>
#include <string>
#include <vector>

#include "audit/picture.h"
#include "audit/picture_map.h"
#include "audit/picture_chart.h"
#include "audit/picture_grid.h"
#include "audit/picture_html.h"
#include "audit/picture_look.h"
#include "audit/sinks/text_sink.h"

namespace corvane::audit {
namespace {

// The rules that do not depend on the look tables; append_style adds each cell kind's and series'
// colours after them.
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
    "path.line{fill:none;stroke-width:1;stroke-linecap:square}path.course{stroke-width:4;stroke-opacity:.6}"
    "svg.chart{width:100%;height:auto;display:block}"
    "nav a{margin-right:1.5em}"
    "table{border-collapse:collapse}td,th{border:1px solid #999;padding:.2em .5em;text-align:left;"
    "vertical-align:top}td:nth-child(-n+3){white-space:nowrap}";

// 0 when the settings file was not read.
std::int32_t year_of(const RunHead& head) { return head.settings ? head.settings->year : 0; }

// "year 24, days 359 to 366"
void append_year_and_days(std::string& out, const SettingsValues& settings) {
  out += "year ";
  append_zero_filled(out, settings.year, 2);
  out += ", days ";
  append_zero_filled(out, settings.first_day, 3);
  out += " to ";
  append_zero_filled(out, settings.last_day, 3);
}

void append_style(std::string& out) {
  out += "<style>";
  out += kFixedStyle;
  // Each cell kind's class colours an SVG rect through fill and an HTML legend swatch through
  // background, with the letter colour for the swatch's text; the g- class colours the letter
  // drawn over a grid cell.
  for (const CellLook& state : kCellLooks) {
    out += ".s-";
    out += state.key;
    out += "{fill:";
    out += state.colour;
    out += ";background:";
    out += state.colour;
    out += ";color:";
    out += state.letter_colour;
    out += "}.g-";
    out += state.key;
    out += "{fill:";
    out += state.letter_colour;
    out += '}';
  }
  out += "rect.misaligned{fill:";
  out += kMisalignedLook.colour;
  out += "}.ln.misaligned{border-top-width:5px;border-color:";
  out += kMisalignedLook.colour;
  out += '}';
  // The selector covers both an SVG path with classes line and KEY and an SVG line element of
  // class KEY, as the dashed limit is drawn; .ln.KEY colours the legend's short bar.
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

void append_summary(std::string& out, std::span<const RunHead> heads, const RunEnd& end, std::int64_t days,
                    const std::int64_t (&cells)[kCellKinds], const DayLinks& links) {
  out += "<p>";
  append_count(out, "", days);
  out += days == 1 ? " day" : " days";
  const char* separator = ". Hours: ";
  for (int kind = 1; kind <= kCellKinds; ++kind) {
    // Kinds run 1, 2, …, kCellKinds - 1 and then 0, so hours not in the report come last. Kinds
    // with no hours are skipped, and if every count is zero no "Hours:" part is written.
    const int index = kind % kCellKinds;  // those not in the report last
    if (cells[index] == 0) continue;
    append_count(out, separator, cells[index]);
    out += ' ';
    out += kCellLooks[index].counted;
    separator = ", ";
  }
  append_count(out, ". <a href=\"#findings\">Findings: ", end.findings.total());
  out += "</a>.";
  // With no stop nothing is written; a stop with a day names it, with its hour or else its day
  // file; a stop without a day happened at the settings file.
  if (end.stop) {
    if (end.stop->day) {
      out += " corvane stops on ";
      append_day_link(out, links, *end.stop->day, end.stop->year, append_day_name);
      if (end.stop->hour) {
        out += ", hour ";
        append_zero_filled(out, *end.stop->hour, 2);
      } else {
        out += ", at its day file";
      }
      out += '.';
    } else {
      out += " corvane stops at its settings file.";
    }
  }
  out += "</p><ul class=\"runs\">";
  for (const RunHead& head : heads) {
    out += "<li>Settings file ";
    append_escaped(out, head.settings_file);
    if (head.settings) {
      out += ": primary files ";
      append_escaped(out, head.settings->primary_prefix);
      out += "…, secondary files ";
      append_escaped(out, head.settings->secondary_prefix);
      out += "…, ";
      append_year_and_days(out, *head.settings);
    } else {
      out += ": not read";
    }
    out += "</li>";
  }
  out += "</ul><p>Pairs count as aligned up to ";
  // The limit shown is the first run's; with no runs, 1.0 is shown.
  append_fixed(out, heads.empty() ? 1.0 : heads.front().max_skew_s, 3);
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
  out += "<li><span class=\"ln misaligned\"></span>";
  out += kMisalignedLook.colour_name;
  out += " bar: ";
  out += kMisalignedLook.meaning;
  out += "</li><li>shaded hours: skipped, the stop and after it, in the colours of the hour grid</li></ul>";
}

void append_day_heading(std::string& out, const DayView& day) {
  const DayReport& report = *day.report;
  out += "<section class=\"day\" id=\"";
  append_day_anchor(out, day.key);
  out += "\"><h3>";
  append_day_name(out, day.key);
  out += ": ";
  append_escaped(out, report.day_file);
  out += ' ';
  out += name_of(report.day_file_state);
  // Only a day file that differs gets the number of its first differing line.
  if (report.day_file_state == DayFileState::differs) append_count(out, " from line ", report.first_differing_line);
  append_count(out, ", ", report.lines);
  out += " lines";
  if (report.lines_after_stop > 0) append_count(out, "; past the stop, not written: ", report.lines_after_stop);
  out += "</h3>";
  // A day without charted pairs has no columns, so it gets no note.
  if (day.columns != nullptr && day.columns->outside > 0) {
    append_count(out, "<p>", day.columns->outside);
    out += " pairs have a primary time stamp outside the day and are not drawn.</p>";
  }
}

// The findings table, written out a row at a time through `flush`.
template <typename Flush>
void append_findings(std::string& out, FindingsBook& book, double max_skew_s, const DayLinks& links,
                     std::int32_t year, Flush flush) {
  out += "<section id=\"findings\"><h2>Findings</h2>";
  // With no findings the table is left out.
  if (book.total() == 0) {
    out += "<p>None: the cruise is clean.</p></section>";
    return;
  }
  out += "<table><thead><tr><th>#</th><th>Day</th><th>Hour</th><th>What</th></tr></thead><tbody>";
  std::int64_t number = 0;
  for (const Finding& finding : book.listed()) {
    append_count(out, "<tr class=\"finding\"><td>", ++number);
    out += "</td><td>";
    // A finding without its own year is linked under the year passed in.
    if (finding.day) append_day_link(out, links, *finding.day, finding.year.value_or(year), append_day_short);
    out += "</td><td>";
    if (finding.hour) append_zero_filled(out, *finding.hour, 2);
    out += "</td><td>";
    append_escaped(out, place_of(finding) + describe(finding, max_skew_s));
    out += "</td></tr>";
    // Writing out after each row keeps `out` from holding the whole table.
    flush();
  }
  out += "</tbody></table>";
  if (const std::string rest = not_listed_line(book); !rest.empty()) {
    out += "<p>";
    append_escaped(out, rest);
    out += "</p>";
  }
  out += "</section>";
}

}  // namespace

CruisePicture::CruisePicture(std::FILE* out) : out_(out), chart_(std::make_unique<DayChart>()) {}

CruisePicture::~CruisePicture() = default;

// A run's head names the year of the days that follow it.
void CruisePicture::begin(const RunHead& head) {
  // Only the first head is kept in head_, so every later run's directory and --max-skew come from
  // the first. year_ follows the latest head, so each day is keyed by the run it comes from; every
  // head goes to heads_ for the title and summary.
  if (!begun_) head_ = head;
  begun_ = true;
  year_ = year_of(head);
  heads_.push_back(head);
}

void CruisePicture::hour(std::int32_t day, const HourReport& hour, std::span<const PairFacts> pairs) {
  // Pairs gather in the one chart until day() draws and clears it, so all of a day's hour() calls
  // must come before that day's day().
  for (const PairFacts& pair : pairs) chart_->add(day, hour.hour, pair, head_.max_skew_s);
  charted_ = charted_ || !pairs.empty();
}

void CruisePicture::day(const DayReport& day, std::span<const Finding> findings) {
  // A day with no pairs passes null columns to the view and the chart.
  const DayView view = day_view(year_, day, findings, charted_ ? &chart_->columns : nullptr);
  // Each day adds 24 cells to the counts, hours not in the report included.
  for (const Cell cell : view.cells) ++cells_[static_cast<int>(cell)];
  days_.add(view.key);
  std::string part;
  // Each row takes the next index, so rows_ ends as the number of days, which sizes the grid in
  // finish().
  append_grid_row(part, view, rows_++, head_.max_skew_s);
  // Both spools keep their parts until finish() copies them out between the page's fixed pieces.
  grid_rows_.append(part);
  part.clear();
  append_day_heading(part, view);
  append_day_chart(part, view.key, view.columns, view.cells, head_.max_skew_s);
  part += "</section>";
  day_sections_.append(part);
  *chart_ = DayChart{};
  charted_ = false;
}

bool CruisePicture::finish(const RunEnd& end) {
  std::string page;
  page += "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>";
  // Every settings file's year and days.
  std::string title = "corvane-audit";
  const char* separator = ": ";
  for (const RunHead& head : heads_) {
    if (!head.settings) continue;
    title += separator;
    append_year_and_days(title, *head.settings);
    separator = "; ";
  }
  append_escaped(page, title);
  page += "</title>";
  append_style(page);
  page += "</head><body><h1>";
  append_escaped(page, title);
  page += "</h1><p>Run directory ";
  append_escaped(page, head_.directory);
  page += "</p>";
  append_summary(page, heads_, end, rows_, cells_, days_);
  page += "<nav><a href=\"#findings\">Findings</a><a href=\"#hours\">Hours</a><a href=\"#days\">Days</a></nav>";
  const auto put = [&] {
    // After the first failure nothing more is written and its errno is kept; the buffer is cleared
    // either way, so later text does not pile up.
    if (failure_ == 0 && std::fwrite(page.data(), 1, page.size(), out_) != page.size()) failure_ = errno;
    page.clear();
  };
  const auto copy = [&](Spool& spool) {
    // A failed copy that leaves errno at 0 counts as EIO.
    if (failure_ == 0 && !spool.copy_to(out_)) failure_ = errno != 0 ? errno : EIO;
  };
  append_findings(page, end.findings, head_.max_skew_s, days_, year_, put);
  page += "<section id=\"hours\"><h2>Hours</h2>";
  append_cell_legend(page, cells_[static_cast<int>(Cell::none)] > 0);
  append_grid_start(page, rows_);
  // The grid's opening goes out before the spooled rows and its closing after them, matching the
  // start, rows, end order the grid needs.
  put();
  copy(grid_rows_);
  append_grid_end(page);
  page += "</section><section id=\"days\"><h2>Days</h2>";
  append_series_legend(page);
  put();
  copy(day_sections_);
  page += "</section>";
  // The map comes only when a track was given.
  if (track_ != nullptr) append_track_section(page, *track_);
  page += "</body></html>\n";
  put();
  // Bytes still buffered are written only at fflush, so its failure and the stream's error flag
  // are checked as well; the result is true only when every step succeeded.
  if (std::fflush(out_) != 0 && failure_ == 0) failure_ = errno;
  if (failure_ == 0 && std::ferror(out_)) failure_ = EIO;
  return failure_ == 0;
}

}  // namespace corvane::audit
