#include "audit/report.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "files/condition.h"

namespace corvane::audit {

const char* name_of(HourEnd end) {
  switch (end) {
    case HourEnd::primary_end: return "primary_end";
    case HourEnd::secondary_end: return "secondary_end";
    case HourEnd::pair_limit: return "pair_limit";
    case HourEnd::stopped: return "stop";
  }
  return "";
}

const char* name_of(DayFileState state) {
  switch (state) {
    case DayFileState::matches: return "matches";
    case DayFileState::missing: return "missing";
    case DayFileState::incomplete: return "incomplete";
    case DayFileState::differs: return "differs";
    case DayFileState::stale: return "stale";
  }
  return "";
}

const char* stream_name(int connection) { return connection == kSecondaryConnection ? "secondary" : "primary"; }

std::string condition_text(int condition) {
  std::string_view text = catalogue_text(static_cast<Condition>(condition));
  std::size_t unit = text.find(", unit");
  return std::string(text.substr(0, unit));
}

namespace {

std::string where(std::int32_t day, int hour) { return format("day %d hour %02d: ", day, hour); }

std::string describe(const Stop& stop) {
  std::string text = format("corvane would end the run with condition %d (%s): %s", stop.condition,
                            condition_text(stop.condition).c_str(), stop.file.c_str());
  if (stop.line > 0) text += format(" line %d", stop.line);
  if (stop.column > 0) text += format(" column %d: '%s'", stop.column, stop.text.c_str());
  return text;
}

}  // namespace

std::vector<Finding> ranked_findings(const Report& report) {
  std::vector<Finding> ranked;
  std::optional<std::int32_t> on_day;
  std::optional<int> in_hour;
  auto add = [&](int rank, std::string text) { ranked.push_back({rank, on_day, in_hour, std::move(text)}); };

  if (report.stop && !report.stop->day) add(0, "settings: " + describe(*report.stop));
  // A day file that cannot be opened ends corvane's run.
  for (const Warning& warning : report.warnings) add(warning.kind == "day_file_refused" ? 0 : 2, warning.message);
  for (const DayReport& day : report.days) {
    on_day = day.day;
    in_hour.reset();
    const std::string day_text = format("day %d: ", day.day);
    switch (day.day_file_state) {
      case DayFileState::matches: break;
      case DayFileState::differs:
        add(3, day_text + format("%s differs from line %lld on", day.day_file.c_str(),
                                 static_cast<long long>(day.first_differing_line)));
        break;
      case DayFileState::incomplete:
        add(3, day_text + format("%s holds only the first part of its %lld lines (an interrupted run)",
                                 day.day_file.c_str(), static_cast<long long>(day.lines)));
        break;
      case DayFileState::stale:
        add(3, day_text + format("%s keeps content of an earlier run; this run writes no line to it",
                                 day.day_file.c_str()));
        break;
      case DayFileState::missing:
        add(4, day_text + format("%s is missing (%lld lines to write)", day.day_file.c_str(),
                                 static_cast<long long>(day.lines)));
        break;
    }
    for (const HourReport& hour : day.hours) {
      in_hour = hour.hour;
      const std::string at = where(day.day, hour.hour);
      if (hour.stop) add(hour.after_stop ? 1 : 0, at + describe(*hour.stop) + (hour.after_stop ? " (after the first stop)" : ""));
      if (hour.state == HourState::skipped) {
        add(5, at + format("skipped: the %s file %s: %s (%d)", stream_name(hour.skipped_connection),
                           hour.file.c_str(), condition_text(hour.condition).c_str(), hour.condition));
        continue;
      }
      if (hour.ended_by == HourEnd::pair_limit && (hour.unpaired_primary > 0 || hour.unpaired_secondary > 0))
        add(6, at + format("the %d-pair limit leaves records unpaired: %lld primary, %lld secondary (%s, %s)",
                           kPairLimit, static_cast<long long>(hour.unpaired_primary),
                           static_cast<long long>(hour.unpaired_secondary), hour.primary_file.c_str(),
                           hour.secondary_file.c_str()));
      else if (!hour.stop && (hour.unpaired_primary > 0 || hour.unpaired_secondary > 0))
        add(6, at + format("records left unpaired: %lld primary, %lld secondary, from line %d (%s, %s)",
                           static_cast<long long>(hour.unpaired_primary),
                           static_cast<long long>(hour.unpaired_secondary), hour.pairs + 2,
                           hour.primary_file.c_str(), hour.secondary_file.c_str()));
      if (hour.first_misaligned)
        add(7, at + format("pairs more than %g s apart: %d, the first pair %d (%s line %d, %s line %d: %.3f s)",
                           report.max_skew_s, hour.misaligned_pairs, hour.first_misaligned->pair,
                           hour.primary_file.c_str(), hour.first_misaligned->primary_line,
                           hour.secondary_file.c_str(), hour.first_misaligned->secondary_line,
                           hour.first_misaligned->skew_s));
      if (hour.stale_comma_fields > 0)
        add(8, at + format("fields read between comma columns of an earlier record: %d (%s, %s)",
                           hour.stale_comma_fields, hour.primary_file.c_str(), hour.secondary_file.c_str()));
      if (hour.asterisk_fields > 0 || hour.nan_fields > 0)
        add(9, at + format("fields written as asterisks: %d, as NaN: %d", hour.asterisk_fields, hour.nan_fields));
    }
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const Finding& a, const Finding& b) { return a.rank < b.rank; });
  return ranked;
}

std::vector<std::string> findings(const Report& report) {
  std::vector<std::string> lines;
  for (Finding& finding : ranked_findings(report)) lines.push_back(std::move(finding.text));
  return lines;
}

void add_up(Report& report) {
  Totals totals;
  for (const DayReport& day : report.days) {
    ++totals.days;
    totals.lines += day.lines;
    if (day.day_file_state != DayFileState::matches) ++totals.day_files_not_matching;
    for (const HourReport& hour : day.hours) {
      if (hour.state == HourState::skipped) {
        ++totals.hours_skipped;
        continue;
      }
      ++totals.hours_combined;
      totals.unpaired_primary += hour.unpaired_primary;
      totals.unpaired_secondary += hour.unpaired_secondary;
      totals.misaligned_pairs += hour.misaligned_pairs;
      totals.stale_comma_fields += hour.stale_comma_fields;
      totals.asterisk_fields += hour.asterisk_fields;
      totals.nan_fields += hour.nan_fields;
    }
  }
  totals.findings = static_cast<std::int64_t>(findings(report).size());
  report.totals = totals;
}

int exit_status(const Report& report) { return findings(report).empty() ? 0 : 1; }

}  // namespace corvane::audit
