// The picture of a cruise: a self-contained HTML page with one row of hour
// cells per day, a quick-look chart per day and the findings. A sink of the
// pass: each day's row and chart are made when the day is done and kept in
// spools; the page is written at the end, summary and grid first.
#ifndef CORVANE_AUDIT_PICTURE_H_
#define CORVANE_AUDIT_PICTURE_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "audit/picture_columns.h"
#include "audit/report.h"
#include "audit/sinks/sink.h"
#include "audit/sinks/spool.h"

namespace corvane::audit {

class Track;

// What a cell of the hour grid shows.
enum class Cell : std::uint8_t {
  none,               // the report has nothing for this hour
  clean,              // combined, nothing to report
  findings,           // combined, with findings
  skipped_primary,    // skipped: the primary file could not be opened
  skipped_secondary,  // skipped: the secondary file could not be opened
  stop,               // corvane stops in this hour
  after_stop,         // corvane never gets here
};
inline constexpr int kCellKinds = 7;

// The stop first, then what comes after it, then what the hour was.
Cell cell_of(const HourReport& hour, bool has_findings);

// One day's chart as its pairs come, hour by hour: pairs of hours that do
// not follow each other are not joined by a line.
struct DayChart {
  DayColumns columns;
  int last_hour = -2;

  // A pair by the values its day line holds (as_written).
  void add(std::int32_t day, int hour, const DayLineValues& written);
};

class CruisePicture final : public Sink {
 public:
  explicit CruisePicture(std::FILE* out);
  ~CruisePicture() override;

  void begin(const RunHead& head) override;
  void hour(std::int32_t day, const HourReport& hour, std::span<const PairFacts> pairs) override;
  void day(const DayReport& day, std::span<const Finding> findings) override;
  bool finish(const RunEnd& end) override;
  // A map of this track after the days (with --position).
  void show_track(const Track* track) { track_ = track; }
  // The host's code of the first write that failed, or 0.
  int failure() const { return failure_; }

 private:
  std::FILE* out_;
  RunHead head_;
  std::unique_ptr<DayChart> chart_;  // the day under way
  bool charted_ = false;             // the day under way has a pair
  Spool grid_rows_;
  Spool day_sections_;
  std::int64_t rows_ = 0;
  std::int64_t cells_[kCellKinds] = {};
  std::int32_t first_day_ = 0, last_day_ = -1;  // the days given
  int failure_ = 0;
  const Track* track_ = nullptr;
};

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_PICTURE_H_
