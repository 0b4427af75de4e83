#include "audit/audit.h"

#include <sys/stat.h>

#include <cmath>
#include <string>

#include "audit/day_file_check.h"
#include "audit/picture.h"
#include "combine/day_line.h"
#include "combine/run_observer.h"
#include "files/condition.h"
#include "files/connection.h"
#include "files/connection_numbers.h"
#include "run/file_names.h"
#include "run/settings.h"
#include "run/traversal.h"

namespace corvane::audit {
namespace {

// Data lines left on a connection, read to the end of its file.
std::int64_t lines_left(int connection) {
  char line[kRecordLength];
  std::int64_t count = 0;
  while (read_text_line(connection, line, kRecordLength, Recovery::returned) == ReadResult::line) ++count;
  return count;
}

// Columns of the five fields of a day line.
struct Span {
  std::size_t from, count;
};
constexpr Span kDayLineFields[5] = {{0, 10}, {11, 10}, {22, 6}, {29, 6}, {36, 6}};

// Takes in what the run does and turns it into the report.
class Collector final : public RunObserver {
 public:
  Collector(Report& report, const RunSettings& settings, const Options& options)
      : report_(report), settings_(settings), options_(options) {
    zero_filled(settings.year, 2, year_text_);
  }

  void day_begins(std::int32_t day, std::string_view day_file, int condition) override {
    report_.days.push_back(DayReport{});
    day_ = &report_.days.back();
    day_->day = day;
    day_->day_file = std::string(day_file);
    zero_filled(day, 3, day_text_);
    // corvane creates a missing day file; any other refusal ends its run.
    if (condition != 0 && condition != kFileNotFound) {
      report_.warnings.push_back(
          {"day_file_refused", format("day %d: the day file %s cannot be opened: %s (%d); corvane would end the run here",
                                      day, day_->day_file.c_str(), condition_text(condition).c_str(), condition)});
      if (!report_.stop) {
        Stop stop;
        stop.condition = condition;
        stop.file = day_->day_file;
        stop.day = day;
        report_.stop = stop;
      }
    }
    check_.begin(day_->day_file, condition == 0);
    hourly_files_today_ = false;
    hour_ = HourReport{};
  }

  void hour_skipped(std::int32_t, int hour, int connection, int condition, std::string_view file) override {
    HourReport& h = hour_;
    h.hour = hour;
    h.state = HourState::skipped;
    h.after_stop = report_.stop.has_value();
    h.skipped_connection = connection;
    h.condition = condition;
    h.file = std::string(file);
    if (condition == kFileNotFound) check_directory(connection, h.file);
    // corvane looks for the secondary file only once the primary one is open.
    bool found = condition != kFileNotFound || connection == kSecondaryConnection;
    if (connection == kPrimaryConnection) found = found || probe(kSecondaryConnection, hour) != kFileNotFound;
    hourly_files_today_ = hourly_files_today_ || found;
    finish_hour();
  }

  void pair(const PairObservation& pair) override {
    OutputLine line(kDayConnection);
    compose_day_line(line, {pair.primary_stamp, pair.secondary_stamp, pair.secondary_field2, pair.primary_field9,
                           pair.primary_field8});
    const std::string_view text = line.text();
    const double values[5] = {pair.primary_stamp, pair.secondary_stamp, pair.secondary_field2, pair.primary_field9,
                              pair.primary_field8};
    for (int k = 0; k < 5; ++k) {
      if (std::isnan(values[k])) {
        ++hour_.nan_fields;
      } else if (text.substr(kDayLineFields[k].from, kDayLineFields[k].count).find('*') != std::string_view::npos) {
        ++hour_.asterisk_fields;
      }
    }
    check_.expect(line.record());
    ++day_->lines;
    // Every hour of the day is reported in order, so the hours done name this one.
    if (options_.picture != nullptr) {
      options_.picture->add_pair(day_->day, static_cast<int>(day_->hours.size()),
                                 {pair.primary_stamp, pair.secondary_stamp, pair.secondary_field2,
                                  pair.primary_field9, pair.primary_field8},
                                 text);
    }

    const double skew = std::fabs(pair.primary_stamp - pair.secondary_stamp) * 86400.0;
    if (skew > hour_.max_skew_s) hour_.max_skew_s = skew;
    if (skew > options_.max_skew_s) {
      if (hour_.misaligned_pairs++ == 0) hour_.first_misaligned = Misaligned{pair.pair, pair.pair + 1, pair.pair + 1, skew};
    }
    hour_.stale_comma_fields += pair.stale_secondary_field2 + pair.stale_primary_field9 + pair.stale_primary_field8;
  }

  void hour_combined(std::int32_t day, int hour, const HourResult& result) override {
    HourReport& h = hour_;
    h.hour = hour;
    h.state = HourState::combined;
    h.after_stop = report_.stop.has_value();
    h.primary_file = std::string(connection_name(kPrimaryConnection));
    h.secondary_file = std::string(connection_name(kSecondaryConnection));
    h.pairs = result.pairs;
    h.ended_by = result.ended_by;
    hourly_files_today_ = true;
    count_records(result);
    h.unpaired_primary = h.primary_records - h.pairs;
    h.unpaired_secondary = h.secondary_records - h.pairs;
    if (result.ended_by == HourEnd::stopped) {
      Stop stop;
      stop.condition = result.stop.condition;
      stop.file = std::string(connection_name(result.stop.connection));
      stop.line = result.stop.line;
      stop.column = result.stop.column;
      if (result.stop.field.start != nullptr)
        stop.text.assign(result.stop.field.start, static_cast<std::size_t>(result.stop.field.length));
      stop.day = day;
      stop.hour = hour;
      h.stop = stop;
      if (!report_.stop) report_.stop = stop;
    }
    finish_hour();
  }

  void day_ends(std::int32_t day) override {
    day_->day_file_state = check_.finish(&day_->first_differing_line);
    if (!hourly_files_today_)
      report_.warnings.push_back(
          {"day_without_hourly_files", format("day %d: no hourly file of either stream", day)});
  }

 private:
  void finish_hour() {
    day_->hours.push_back(std::move(hour_));
    hour_ = HourReport{};
  }

  // Records in each file: those the hour read and those left behind it.
  void count_records(const HourResult& result) {
    HourReport& h = hour_;
    const std::int64_t pairs = result.pairs;
    const std::int64_t primary_left = lines_left(kPrimaryConnection);
    const std::int64_t secondary_left = lines_left(kSecondaryConnection);
    switch (result.ended_by) {
      case HourEnd::primary_end:
        h.primary_records = pairs;
        h.secondary_records = pairs + secondary_left;
        return;
      case HourEnd::secondary_end:
        h.primary_records = pairs + 1 + primary_left;
        h.secondary_records = pairs;
        return;
      case HourEnd::pair_limit:
        h.primary_records = pairs + primary_left;
        h.secondary_records = pairs + secondary_left;
        return;
      case HourEnd::stopped: break;
    }
    if (result.stop.condition == kEndOfFileDuringRead) {
      // An empty primary file stops the hour before the secondary header is read.
      const bool primary_empty = result.stop.connection == kPrimaryConnection;
      h.primary_records = primary_empty ? 0 : primary_left;
      h.secondary_records = primary_empty ? (secondary_left > 0 ? secondary_left - 1 : 0) : 0;
      return;
    }
    // Both records of the pair were read before any of its fields.
    const std::int64_t read = result.stop.line > 1 ? result.stop.line - 1 : 0;
    h.primary_records = read + primary_left;
    h.secondary_records = read + secondary_left;
  }

  // The open condition of a stream's file for `hour` of the current day.
  int probe(int connection, int hour) {
    char hour_text[2];
    zero_filled(hour, 2, hour_text);
    const bool primary = connection == kPrimaryConnection;
    const std::string_view prefix(primary ? settings_.primary_prefix : settings_.secondary_prefix,
                                  static_cast<std::size_t>(primary ? settings_.primary_prefix_length
                                                                   : settings_.secondary_prefix_length));
    FileName name = hourly_file_name(prefix, year_text_, day_text_, hour_text, primary ? ".p01" : ".p02");
    const int condition = open_connection(kProbeConnection, name.view(), OpenStatus::old, Recovery::returned);
    if (condition == kFileNotFound) check_directory(connection, std::string(connection_name(kProbeConnection)));
    close_connection(kProbeConnection);
    return condition;
  }

  // Once per stream: whether the directory its files are looked for in exists.
  void check_directory(int connection, const std::string& file) {
    bool& checked = directory_checked_[connection == kPrimaryConnection ? 0 : 1];
    if (checked) return;
    checked = true;
    const std::size_t slash = file.rfind('/');
    if (slash == std::string::npos) return;
    const std::string directory = slash == 0 ? "/" : file.substr(0, slash);
    struct stat status;
    if (::stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return;
    report_.warnings.push_back({"missing_directory", format("the %s stream's directory %s does not exist",
                                                            stream_name(connection), directory.c_str())});
  }

  Report& report_;
  const RunSettings& settings_;
  const Options& options_;
  char year_text_[2];
  char day_text_[3] = {'0', '0', '0'};
  DayReport* day_ = nullptr;
  HourReport hour_;
  DayFileCheck check_;
  bool hourly_files_today_ = false;
  bool directory_checked_[2] = {false, false};
};

void warn_about_settings(Report& report, const RunSettings& s) {
  if (s.year < 0 || s.year > 99)
    report.warnings.push_back(
        {"year_out_of_range", format("the year %d is outside 0 to 99: the file names hold '**'", s.year)});
  if (std::int64_t{s.last_day} < s.first_day) {
    report.warnings.push_back({"empty_range", format("the last day %d is below the first day %d: no day is processed",
                                                     s.last_day, s.first_day)});
  } else if (s.first_day < 0 || s.last_day > 999) {
    report.warnings.push_back(
        {"day_out_of_range",
         format("days %d to %d reach outside 0 to 999: those days are named '***'", s.first_day, s.last_day)});
  }
}

}  // namespace

Report audit_current_directory(const Options& options) {
  // Every open only looks: read only, nothing created, no lock taken.
  open_for_inspection_only();
  Report report;
  report.max_skew_s = options.max_skew_s;
  const int refused = open_connection(kSettingsConnection, kSettingsFileName, OpenStatus::old, Recovery::returned);
  Stop stop;
  stop.file = std::string(connection_name(kSettingsConnection));
  if (refused != 0) {
    if (refused == kFileNotFound) {
      // corvane creates it empty, then meets its end at once.
      report.warnings.push_back({"settings_missing", format("%s does not exist: corvane would create it empty",
                                                            stop.file.c_str())});
      stop.condition = kEndOfFileDuringRead;
      stop.line = 1;
    } else {
      stop.condition = refused;
    }
    report.stop = stop;
    add_up(report);
    return report;
  }

  RunSettings settings = {};
  const SettingsRefusal refusal = read_open_settings(settings);
  close_connection(kSettingsConnection);
  report.settings = SettingsValues{
      std::string(settings.primary_prefix, static_cast<std::size_t>(settings.primary_prefix_length)),
      std::string(settings.secondary_prefix, static_cast<std::size_t>(settings.secondary_prefix_length)),
      settings.first_day, settings.last_day, settings.year};
  if (refusal.condition != 0) {
    stop.condition = refusal.condition;
    stop.line = refusal.line;
    stop.column = refusal.column;
    stop.text = refusal.text;
    report.stop = stop;
    add_up(report);
    return report;
  }
  warn_about_settings(report, settings);

  Collector collector(report, settings, options);
  PairingState state = {};
  walk_days(settings, state, &collector);
  close_connection(kPrimaryConnection);  // a missing secondary file leaves it connected

  add_up(report);
  return report;
}

}  // namespace corvane::audit
