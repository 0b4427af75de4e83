/*
 * Renders a whole Report as one string in a single call, unlike TextSink, which streams. A report
 * with no findings gets only the clean line; otherwise the settings line, one line per day and the
 * findings follow. Lines are formatted with snprintf into fixed buffers of 256 and 512 bytes,
 * which cut anything longer.
 */
#include <cstdio>

#include "audit/render.h"

namespace corvane::audit {
namespace {

std::string base_name(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

std::string day_line(const DayReport& day) {
  int combined = 0, skipped = 0;
  for (const HourReport& hour : day.hours) ++(hour.state == HourState::combined ? combined : skipped);
  std::string state = name_of(day.day_file_state);
  if (day.day_file_state == DayFileState::differs)
    state += " from line " + std::to_string(day.first_differing_line);
  char text[256];
  // The widths line the columns up: day 5 prints as "day   5", 3 combined hours as " 3".
  std::snprintf(text, sizeof text, "day %3d  %s  hours %2d combined, %2d skipped  %6lld lines  %s\n", day.day,
                base_name(day.day_file).c_str(), combined, skipped, static_cast<long long>(day.lines),
                state.c_str());
  return text;
}

}  // namespace

std::string render_text(const Report& report) {
  // The findings are worded once here; an empty list is what makes the report clean.
  const std::vector<std::string> found = findings(report);
  const Totals& t = report.totals;
  char text[512];
  if (found.empty()) {
    std::snprintf(text, sizeof text,
                  "clean: %lld days, %lld hours, %lld lines; nothing skipped, dropped or misaligned, and every day "
                  "file holds exactly this run's lines\n",
                  static_cast<long long>(t.days), static_cast<long long>(t.hours_combined),
                  static_cast<long long>(t.lines));
    return text;
  }
  std::string out;
  if (report.settings) {
    const SettingsValues& s = *report.settings;
    std::snprintf(text, sizeof text, "settings: primary '%s', secondary '%s', days %d to %d, year %d\n",
                  s.primary_prefix.c_str(), s.secondary_prefix.c_str(), s.first_day, s.last_day, s.year);
    out += text;
  }
  // The day lines come in the order report.days holds them.
  for (const DayReport& day : report.days) out += day_line(day);
  std::snprintf(text, sizeof text, "%zu finding%s, the most serious first:\n", found.size(),
                found.size() == 1 ? "" : "s");
  out += text;
  for (const std::string& line : found) out += "  " + line + "\n";
  return out;
}

}  // namespace corvane::audit
