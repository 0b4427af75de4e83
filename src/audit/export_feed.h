// The audit's day lines handed to the exports (--netcdf, --csv, the page's
// track): one export record per day line corvane writes, in order.
#ifndef CORVANE_AUDIT_EXPORT_FEED_H_
#define CORVANE_AUDIT_EXPORT_FEED_H_

#include <condition_variable>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "combine/day_values.h"

#include "audit/exports/export_record.h"
#include "audit/sinks/sink.h"

namespace corvane::audit {

// The primary fields that hold the position as ddmm.mmmm, each followed by
// its hemisphere field (comma-separated fields, from 2).
struct PositionFields {
  int latitude = 0;
  int longitude = 0;
};

// "LAT,LON", two field numbers from 2 to 60; empty otherwise.
std::optional<PositionFields> parse_position_fields(const std::string& text);

// "HEADING,COURSE,SPEED": three distinct names of letters, digits and
// underscores, a letter first, none a name the export already uses. Empty,
// with the reason in *why, otherwise.
std::optional<exports::ValueNames> parse_value_names(const std::string& text, std::string* why);

// A day line as the pass gives it: what its export record is made from, in
// one cache line. Its characters are composed again from the values on the
// feed's thread; its run's year is known there from the runs begun.
struct DayLineCopy {
  DayValues values;
  std::int64_t line = 0;
  std::int32_t pair = 0;
  std::int32_t day = 0;
  std::uint32_t day_file = 0;  // index into the block's day files
  std::uint8_t stale = 0;      // kStale* bits: values read between an earlier record's commas
};
inline constexpr std::uint8_t kStaleSecondaryField2 = 1, kStalePrimaryField9 = 2, kStalePrimaryField8 = 4;
static_assert(sizeof(DayLineCopy) <= 64);

// Read on the pass's thread: they need the primary line.
struct DayLinePosition {
  std::optional<double> latitude, longitude;
};

// Day lines copied as they come, with their day files' names, their
// positions (with a position only) and the settings runs begun between them.
struct DayLineBlock {
  std::vector<DayLineCopy> lines;
  std::vector<DayLinePosition> positions;
  std::vector<std::string> day_files;
  std::vector<std::pair<std::size_t, exports::SettingsRun>> runs;  // begun before line `first`
  void clear();
};

// Makes the export records and hands them to the exports. The pass only
// copies each day line into a block; a thread of the feed's own begins the
// exports, makes the records from the blocks and feeds the exports there (the
// CSV is formatted and written on it). At most three blocks are held.
class ExportFeed final : public Sink {
 public:
  static constexpr std::size_t kBlockLines = 4096;

  // `metadata` without the settings runs, which begin() adds.
  ExportFeed(exports::ExportMetadata metadata, double max_skew_s, std::optional<PositionFields> position,
             std::vector<exports::ExportSink*> exports, std::size_t block_lines = kBlockLines);
  ~ExportFeed() override;
  ExportFeed(const ExportFeed&) = delete;
  ExportFeed& operator=(const ExportFeed&) = delete;

  void begin(const RunHead& head) override;
  void hour(std::int32_t, const HourReport&, std::span<const PairFacts>) override {}
  void day_line(const DayLineFacts& line) override;
  void day(const DayReport&, std::span<const Finding>) override {}
  bool finish(const RunEnd& end) override;

  // The first failure of export `k`, if any; read after finish().
  const exports::ExportOutcome& failure(std::size_t k) const { return failures_[k]; }

  // Puts an export's file in place: false, with the reason in *why, when it
  // cannot. Run on the export's own thread as soon as the export has
  // finished whole, beside the other exports' finishing.
  using Commit = std::function<bool(std::string* why)>;
  void set_commit(std::size_t k, Commit commit) { commits_[k] = std::move(commit); }
  // Whether export `k`'s commit was tried, and why it failed if it did
  // (empty when it put the file in place); read after finish().
  bool commit_tried(std::size_t k) const { return commit_tried_[k] != 0; }
  const std::optional<std::string>& commit_failure(std::size_t k) const { return commit_failures_[k]; }

 private:
  void take(std::size_t k, exports::ExportOutcome outcome);
  // A line of another day file than the line before's, or the block's first.
  [[gnu::noinline]] void add_day_file(std::string_view path);
  // The line's position, read from its primary record.
  [[gnu::noinline]] void add_position(std::string_view primary_line);
  void hand_over();
  void work();
  void make_records(const DayLineBlock& block);
  // Hands on what is copied and waits for the thread to end.
  void stop();

  exports::ExportMetadata metadata_;
  double max_skew_s_;
  std::optional<PositionFields> position_;
  std::vector<exports::ExportSink*> exports_;
  std::vector<exports::ExportOutcome> failures_;
  std::vector<Commit> commits_;
  std::vector<char> commit_tried_;  // not vector<bool>: set from several threads
  std::vector<std::optional<std::string>> commit_failures_;
  int record_year_ = 0;  // the run year of the records being made, on the feed's thread
  std::string day_file_path_;  // of the day line before, as the audit names it
  std::string day_file_;       // its name in the run directory
  bool begun_ = false;

  std::size_t block_lines_;
  DayLineBlock filling_;
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<DayLineBlock> handed_;  // waiting for the thread
  DayLineBlock spare_;                  // a block the thread is done with
  bool closing_ = false;                // no more blocks come
};

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_EXPORT_FEED_H_
