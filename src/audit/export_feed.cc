/*
 * Turns the audit's day lines into export records on a second thread. The audit pass calls begin()
 * for each run, day_line() for each pair line and finish() at the end. day_line() copies each line
 * into a block. hand_over() passes full blocks through a single slot guarded by mutex_ to work(),
 * which rebuilds each pair and feeds every sink through make_records(). Blocks cycle between
 * filling_, handed_ and spare_ so their memory is reused, and finish() drains the thread before
 * ending and committing the sinks side by side.
 */
#include "audit/export_feed.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "audit/exports/pair_record.h"
#include "audit/exports/position.h"
#include "combine/day_line.h"
#include "files/connection_numbers.h"

namespace corvane::audit {

namespace {

constexpr int kLastPositionField = 60;

std::optional<int> whole_number(std::string_view text) {
  int value = 0;
  // Fails on empty text, on text after the digits or on a value too large for int, e.g. '7x' or
  // '99999999999'.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool usable_name(std::string_view name) {
  // 'speed_2' passes; '2speed', 'speed-2' and a 65-character name fail.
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
  // Expects 'latitude,longitude' with both in 2..60: '3,5' gives {3, 5}, while '1,5' and '3,5,7'
  // give nothing, the last because '5,7' is not a whole number.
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
    // The last name takes the rest of the text, so 'a,b,c,d' yields 'c,d' as the third name, which
    // usable_name() then refuses.
    const std::size_t comma = k + 1 < names.size() ? text.find(',', from) : std::string::npos;
    if (k + 1 < names.size() && comma == std::string::npos) {
      *why = "give three names joined by commas";
      return std::nullopt;
    }
    names[k] = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    from = comma + 1;
  }
  // Column names the exports already use; a value name may not take one.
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
    // Only earlier names are compared, so a duplicate is reported at its second place.
    for (std::size_t j = 0; j < k; ++j) {
      if (names[j] == names[k]) {
        *why = "'" + names[k] + "' is given twice";
        return std::nullopt;
      }
    }
  }
  return exports::ValueNames{names[0], names[1], names[2]};
}

void DayLineBlock::clear() {
  lines.clear();
  positions.clear();
  day_files.clear();
  runs.clear();
}

// The per-export vectors are indexed like exports_; a block_lines of 0 is raised to 1 so a block
// is always handed over.
ExportFeed::ExportFeed(exports::ExportMetadata metadata, double max_skew_s, std::optional<PositionFields> position,
                       std::vector<exports::ExportSink*> exports, std::size_t block_lines)
    : metadata_(std::move(metadata)), max_skew_s_(max_skew_s), position_(position), exports_(std::move(exports)),
      failures_(exports_.size()), commits_(exports_.size()), commit_tried_(exports_.size(), 0),
      commit_failures_(exports_.size()), block_lines_(block_lines == 0 ? 1 : block_lines) {
  metadata_.with_position = position_.has_value();
  filling_.lines.reserve(block_lines_);
  if (position_) filling_.positions.reserve(block_lines_);
}

ExportFeed::~ExportFeed() {
  // Without a worker, begin() never ran and there is nothing to stop.
  if (!worker_.joinable()) return;
  {
    // The audit gave up: the lines not yet made into records are not wanted.
    const std::lock_guard<std::mutex> lock(mutex_);
    // Dropping the handed block makes work() return without making its records.
    handed_.reset();
    closing_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void ExportFeed::take(std::size_t k, exports::ExportOutcome outcome) {
  // Keeps the first non-empty outcome of each export; later and empty ones are dropped.
  if (outcome && !failures_[k]) failures_[k] = std::move(outcome);
}

void ExportFeed::begin(const RunHead& head) {
  // Each settings file's run begins here; the exports begin with the first.
  std::optional<exports::SettingsRun> run;
  if (head.settings) {
    const SettingsValues& s = *head.settings;
    run = exports::SettingsRun{head.settings_file, s.primary_prefix, s.secondary_prefix, s.year, s.first_day,
                               s.last_day};
  }
  // A later run is queued with the number of lines already in the block, so make_records()
  // switches year and calls add_run() just before that run's first line.
  if (begun_) {
    if (run) filling_.runs.emplace_back(filling_.lines.size(), *run);
    return;
  }
  begun_ = true;
  if (run) metadata_.runs.push_back(*run);
  // record_year_ is set before the thread starts; after that, only make_records() changes it.
  record_year_ = run ? run->year : 0;
  // The exports begin on the feed's thread (the NetCDF file is made there)
  // while the pass goes on.
  worker_ = std::thread([this] {
    // Each export's begin() outcome is kept before work() takes any block, so a sink that failed
    // to begin is given no records.
    for (std::size_t k = 0; k < exports_.size(); ++k) take(k, exports_[k]->begin(metadata_));
    work();
  });
}

void ExportFeed::add_day_file(std::string_view path) {
  if (path != day_file_path_) {
    // Named as in the run directory, where corvane writes it.
    day_file_path_ = path;
    const std::size_t slash = day_file_path_.rfind('/');
    day_file_ = slash == std::string::npos ? day_file_path_ : day_file_path_.substr(slash + 1);
  }
  filling_.day_files.push_back(day_file_);
}

void ExportFeed::add_position(std::string_view primary_line) {
  filling_.positions.push_back({degrees(primary_line, position_->latitude, exports::Axis::latitude),
                                degrees(primary_line, position_->longitude, exports::Axis::longitude)});
}

void ExportFeed::day_line(const DayLineFacts& line) {
  DayLineBlock& b = filling_;
  // An empty day_files list means a fresh block after hand_over(), which needs the current name
  // again.
  if (line.day_file != day_file_path_ || b.day_files.empty()) [[unlikely]] add_day_file(line.day_file);
  // Made on the stack and stored in one go: the block's memory was last
  // read on the feed's thread, and each store to it waits for it.
  DayLineCopy copy;
  const PairObservation& pair = line.pair;
  copy.values = pair.values;
  copy.line = line.line;
  copy.pair = pair.pair;
  copy.day = line.day;
  copy.day_file = static_cast<std::uint32_t>(b.day_files.size() - 1);
  copy.stale = static_cast<std::uint8_t>((pair.stale_secondary_field2 ? kStaleSecondaryField2 : 0) |
                                         (pair.stale_primary_field9 ? kStalePrimaryField9 : 0) |
                                         (pair.stale_primary_field8 ? kStalePrimaryField8 : 0));
  b.lines.push_back(copy);
  if (position_) [[unlikely]] add_position(pair.primary_line);
  // Before begin() there is no worker, so the line's records are made at once on this thread.
  if (!worker_.joinable()) {
    // Not begun: the exports say so themselves.
    make_records(b);
    b.clear();
  } else if (b.lines.size() >= block_lines_) {
    hand_over();
  }
}

void ExportFeed::make_records(const DayLineBlock& block) {
  std::size_t next_run = 0;
  const auto add_runs = [&](std::size_t before) {
    // A run stored at index k applies before line k: a run begun when the block held 3 lines takes
    // effect on the fourth.
    for (; next_run < block.runs.size() && block.runs[next_run].first <= before; ++next_run) {
      record_year_ = block.runs[next_run].second.year;
      for (exports::ExportSink* sink : exports_) sink->add_run(block.runs[next_run].second);
    }
  };
  int year_of = record_year_ - 1;  // the run year new_year is for
  std::optional<std::int64_t> new_year;
  for (std::size_t k = 0; k < block.lines.size(); ++k) {
    add_runs(k);
    const DayLineCopy& copy = block.lines[k];
    if (record_year_ != year_of) {
      year_of = record_year_;
      // new_year is worked out once per run year, not once per line.
      new_year = exports::new_year_of_run(year_of);
    }
    PairObservation pair{};
    pair.pair = copy.pair;
    pair.values = copy.values;
    pair.stale_secondary_field2 = (copy.stale & kStaleSecondaryField2) != 0;
    pair.stale_primary_field9 = (copy.stale & kStalePrimaryField9) != 0;
    pair.stale_primary_field8 = (copy.stale & kStalePrimaryField8) != 0;
    const exports::DayLinePlace place{record_year_, block.day_files[copy.day_file], copy.day, copy.line};
    exports::ExportRecord record = exports::pair_record(pair, place, new_year, max_skew_s_);
    // positions is filled only when a position option is given, and then it holds one entry per
    // line.
    if (!block.positions.empty()) {
      record.latitude = block.positions[k].latitude;
      record.longitude = block.positions[k].longitude;
    }
    for (std::size_t e = 0; e < exports_.size(); ++e) {
      if (!failures_[e]) take(e, exports_[e]->record(record));
    }
  }
  // Runs begun after the block's last line, or in a block with no lines, are applied here.
  add_runs(block.lines.size());
}

void ExportFeed::hand_over() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Waits while an earlier handed block is still untaken, so at most one block waits and the audit
  // pass runs no further ahead.
  changed_.wait(lock, [this] { return !handed_; });
  handed_ = std::move(filling_);
  // spare_ is the block work() last emptied, so its capacity is reused; if it has not come back
  // yet, a new block is made instead.
  filling_ = std::move(spare_);
  spare_ = DayLineBlock();
  lock.unlock();
  changed_.notify_all();
  filling_.clear();
  filling_.lines.reserve(block_lines_);
  if (position_) filling_.positions.reserve(block_lines_);
}

void ExportFeed::work() {
  for (;;) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return handed_ || closing_; });
    // With nothing handed, work() returns only once closing_ is set, so a block handed before
    // closing is still recorded.
    if (!handed_) return;
    DayLineBlock block = std::move(*handed_);
    handed_.reset();
    lock.unlock();
    changed_.notify_all();
    make_records(block);
    block.clear();
    lock.lock();
    spare_ = std::move(block);
  }
}

void ExportFeed::stop() {
  if (!worker_.joinable()) return;
  // Lines or runs not yet handed over go out before closing, so the last partial block is
  // recorded.
  if (!filling_.lines.empty() || !filling_.runs.empty()) hand_over();
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

bool ExportFeed::finish(const RunEnd&) {
  stop();
  // records_end() reaches every sink from this thread before any finish() starts.
  for (exports::ExportSink* sink : exports_) sink->records_end();
  // Side by side: each ends by waiting for its disk (the NetCDF export also
  // for its last chunk), then is put in place while the others finish.
  std::vector<exports::ExportOutcome> outcomes(exports_.size());
  const auto finish_one = [this, &outcomes](std::size_t k) {
    outcomes[k] = exports_[k]->finish();
    // A commit runs only after a clean finish with no earlier failure; each thread writes only its
    // own index of outcomes, commit_tried_ and commit_failures_.
    if (outcomes[k] || failures_[k] || !commits_[k]) return;
    commit_tried_[k] = 1;
    std::string why;
    if (!commits_[k](&why)) commit_failures_[k] = std::move(why);
  };
  std::vector<std::thread> others;
  // Export 0 finishes on this thread and each other export on a thread of its own.
  for (std::size_t k = 1; k < exports_.size(); ++k) others.emplace_back(finish_one, k);
  if (!exports_.empty()) finish_one(0);
  for (std::thread& other : others) other.join();
  bool whole = true;
  for (std::size_t k = 0; k < exports_.size(); ++k) {
    // Outcomes merge into failures_ only after every thread has joined, so the result is true only
    // when no export failed from begin() to finish().
    take(k, std::move(outcomes[k]));
    whole = whole && !failures_[k];
  }
  return whole;
}

}  // namespace corvane::audit
