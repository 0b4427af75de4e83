// The picture of a cruise: a self-contained HTML page with one row of hour
// cells per day, a quick-look chart per day and the findings. A sink of the
// pass: each day's row and chart are made when the day is done and kept in
// spools; the page is written at the end: summary, findings, grid, charts.
#ifndef CORVANE_AUDIT_PICTURE_H_
#define CORVANE_AUDIT_PICTURE_H_

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audit/picture_columns.h"
#include "audit/picture_html.h"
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
  misaligned,         // combined, with pairs further apart than --max-skew
  skipped_primary,    // skipped: the primary file could not be opened
  skipped_secondary,  // skipped: the secondary file could not be opened
  stop,               // corvane stops in this hour
  after_stop,         // corvane never gets here
};
inline constexpr int kCellKinds = 8;

// The stop first, then what comes after it, then what the hour was.
Cell cell_of(const HourReport& hour, bool has_findings);

// One day's chart as its pairs come, hour by hour: pairs of hours that do
// not follow each other are not joined by a line.
struct DayChart {
  DayColumns columns;
  int last_hour = -2;

  // A pair drawn by the values its day line holds; marked misaligned when
  // its time stamps are more than `max_skew_s` apart.
  void add(std::int32_t day, int hour, const PairFacts& pair, double max_skew_s);
};

// The days that have a section on the page, for links to them: a bit per
// day of each year (the first 1000 days outside 0 to 366 listed).
class DayLinks {
 public:
  void add(const DayKey& key);
  // The day numbered `day` on the page: in the first year that has it (a
  // finding names its day without the year).
  std::optional<DayKey> find(std::int32_t day) const;
  // The day `day` of `year` on the page; else as find(day).
  std::optional<DayKey> find(std::int32_t year, std::int32_t day) const;

 private:
  std::vector<std::pair<std::int32_t, std::bitset<367>>> years_;
  std::vector<DayKey> odd_days_;
};

// `name` of day `day` of `year`, a link to its section where it has one.
void append_day_link(std::string& out, const DayLinks& links, std::int32_t day, std::int32_t year,
                     void (*name)(std::string&, const DayKey&));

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
  RunHead head_;  // the first run's
  std::vector<RunHead> heads_;  // every run's, in order
  bool begun_ = false;
  std::int32_t year_ = 0;  // of the run under way
  std::unique_ptr<DayChart> chart_;  // the day under way
  bool charted_ = false;             // the day under way has a pair
  Spool grid_rows_;
  Spool day_sections_;
  std::int64_t rows_ = 0;
  std::int64_t cells_[kCellKinds] = {};
  DayLinks days_;
  int failure_ = 0;
  const Track* track_ = nullptr;
};

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_PICTURE_H_
