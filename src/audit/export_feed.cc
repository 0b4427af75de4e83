#include "audit/export_feed.h"

#include <array>
#include <charconv>

#include "audit/exports/pair_record.h"
#include "audit/exports/position.h"

namespace corvane::audit {

namespace {

constexpr int kLastPositionField = 60;

std::optional<int> whole_number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool usable_name(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(name.front())) return false;
  for (char c : name) {
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '_') return false;
  }
  return true;
}

std::optional<double> degrees(std::string_view line, int field, exports::Axis axis) {
  const std::optional<std::string_view> value = exports::comma_field(line, field);
  const std::optional<std::string_view> hemisphere = exports::comma_field(line, field + 1);
  if (!value || !hemisphere) return std::nullopt;
  return exports::decimal_degrees(*value, *hemisphere, axis);
}

}  // namespace

std::optional<PositionFields> parse_position_fields(const std::string& text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos) return std::nullopt;
  const std::optional<int> latitude = whole_number(std::string_view(text).substr(0, comma));
  const std::optional<int> longitude = whole_number(std::string_view(text).substr(comma + 1));
  const auto fits = [](const std::optional<int>& field) {
    return field && *field >= 2 && *field <= kLastPositionField;
  };
  if (!fits(latitude) || !fits(longitude)) return std::nullopt;
  return PositionFields{*latitude, *longitude};
}

std::optional<exports::ValueNames> parse_value_names(const std::string& text, std::string* why) {
  std::array<std::string, 3> names;
  std::size_t from = 0;
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::size_t comma = k + 1 < names.size() ? text.find(',', from) : std::string::npos;
    if (k + 1 < names.size() && comma == std::string::npos) {
      *why = "give three names joined by commas";
      return std::nullopt;
    }
    names[k] = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    from = comma + 1;
  }
  static constexpr std::array<std::string_view, 11> kTaken = {
      "time", "secondary_time", "quality_flag", "year", "day", "day_file_line",
      "primary_line", "secondary_line", "lat", "lon", "trajectory"};
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (!usable_name(names[k])) {
      *why = "'" + names[k] + "' is not a name: letters, digits and '_', a letter first";
      return std::nullopt;
    }
    for (std::string_view taken : kTaken) {
      if (names[k] == taken) {
        *why = "'" + names[k] + "' is the name of another column";
        return std::nullopt;
      }
    }
    for (std::size_t j = 0; j < k; ++j) {
      if (names[j] == names[k]) {
        *why = "'" + names[k] + "' is given twice";
        return std::nullopt;
      }
    }
  }
  return exports::ValueNames{names[0], names[1], names[2]};
}

ExportFeed::ExportFeed(exports::ExportMetadata metadata, double max_skew_s, std::optional<PositionFields> position,
                       std::vector<exports::ExportSink*> exports)
    : metadata_(std::move(metadata)), max_skew_s_(max_skew_s), position_(position), exports_(std::move(exports)),
      failures_(exports_.size()) {
  metadata_.with_position = position_.has_value();
}

void ExportFeed::take(std::size_t k, exports::ExportOutcome outcome) {
  if (outcome && !failures_[k]) failures_[k] = std::move(outcome);
}

void ExportFeed::begin(const RunHead& head) {
  // Each settings file's run begins here; the exports begin with the first.
  std::optional<exports::SettingsRun> run;
  if (head.settings) {
    const SettingsValues& s = *head.settings;
    run_year_ = s.year;
    run = exports::SettingsRun{head.settings_file, s.primary_prefix, s.secondary_prefix, s.year, s.first_day,
                               s.last_day};
  }
  if (begun_) {
    if (run) {
      for (exports::ExportSink* sink : exports_) sink->add_run(*run);
    }
    return;
  }
  begun_ = true;
  if (run) metadata_.runs.push_back(*run);
  for (std::size_t k = 0; k < exports_.size(); ++k) take(k, exports_[k]->begin(metadata_));
}

void ExportFeed::day_line(const DayLineFacts& line) {
  // Named as in the run directory, where corvane writes it.
  if (line.day_file != day_file_path_) {
    day_file_path_ = line.day_file;
    const std::size_t slash = day_file_path_.rfind('/');
    day_file_ = slash == std::string::npos ? day_file_path_ : day_file_path_.substr(slash + 1);
  }
  const std::string_view day_file = day_file_;
  const exports::DayLinePlace place{run_year_, day_file, line.day, line.line};
  exports::ExportRecord record = exports::pair_record(line.pair, line.text, place, max_skew_s_);
  if (position_) {
    record.latitude = degrees(line.pair.primary_line, position_->latitude, exports::Axis::latitude);
    record.longitude = degrees(line.pair.primary_line, position_->longitude, exports::Axis::longitude);
  }
  for (std::size_t k = 0; k < exports_.size(); ++k) {
    if (!failures_[k]) take(k, exports_[k]->record(record));
  }
}

bool ExportFeed::finish(const RunEnd&) {
  for (exports::ExportSink* sink : exports_) sink->records_end();
  bool whole = true;
  for (std::size_t k = 0; k < exports_.size(); ++k) {
    take(k, exports_[k]->finish());
    whole = whole && !failures_[k];
  }
  return whole;
}

}  // namespace corvane::audit
