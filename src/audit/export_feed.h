// The audit's day lines handed to the exports (--netcdf, --csv, the page's
// track): one export record per day line corvane writes, in order.
#ifndef CORVANE_AUDIT_EXPORT_FEED_H_
#define CORVANE_AUDIT_EXPORT_FEED_H_

#include <optional>
#include <string>
#include <vector>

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

class ExportFeed final : public Sink {
 public:
  // `metadata` without the settings runs, which begin() adds.
  ExportFeed(exports::ExportMetadata metadata, double max_skew_s, std::optional<PositionFields> position,
             std::vector<exports::ExportSink*> exports);

  void begin(const RunHead& head) override;
  void hour(std::int32_t, const HourReport&, std::span<const PairFacts>) override {}
  void day_line(const DayLineFacts& line) override;
  void day(const DayReport&, std::span<const Finding>) override {}
  bool finish(const RunEnd& end) override;

  // The first failure of export `k`, if any.
  const exports::ExportOutcome& failure(std::size_t k) const { return failures_[k]; }

 private:
  void take(std::size_t k, exports::ExportOutcome outcome);

  exports::ExportMetadata metadata_;
  double max_skew_s_;
  std::optional<PositionFields> position_;
  std::vector<exports::ExportSink*> exports_;
  std::vector<exports::ExportOutcome> failures_;
  int run_year_ = 0;  // of the settings run under way
  std::string day_file_path_;  // of the day line before, as the audit names it
  std::string day_file_;       // its name in the run directory
  bool begun_ = false;
};

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_EXPORT_FEED_H_
