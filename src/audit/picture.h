// The picture of a cruise: a self-contained HTML page with one row of hour
// cells per day, a quick-look chart per day and the findings. The audit feeds
// it during its pass (every day line as composed) and afterwards (the days,
// hours and findings of its report); render() writes the page.
#ifndef CORVANE_AUDIT_PICTURE_H_
#define CORVANE_AUDIT_PICTURE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "audit/picture_columns.h"

namespace corvane {

// What a cell of the hour grid shows.
enum class HourState : std::uint8_t {
  none,               // the report gave nothing for this hour
  clean,              // combined, nothing to report
  findings,           // combined, with findings
  skipped_primary,    // skipped: the primary file could not be opened
  skipped_secondary,  // skipped: the secondary file could not be opened
  stop,               // corvane stops in this hour
  after_stop,         // never reached by corvane
};
inline constexpr int kHourStateCount = 7;

enum class HourKind : std::uint8_t { unknown, combined, skipped };
enum class Stream : std::uint8_t { primary, secondary };
enum class HourEnd : std::uint8_t { primary_end, secondary_end, pair_limit };

// The hour as the report gives it; its numbers go into the cell's tooltip.
struct HourSummary {
  HourKind kind = HourKind::unknown;
  bool has_findings = false;
  bool stop = false;        // corvane stops in this hour
  bool after_stop = false;  // corvane stops before this hour
  // A combined hour.
  std::int64_t primary_records = 0;
  std::int64_t secondary_records = 0;
  std::int64_t pairs = 0;
  HourEnd ended_by = HourEnd::primary_end;
  std::int64_t unpaired_primary = 0;
  std::int64_t unpaired_secondary = 0;
  double max_skew_s = 0;
  std::int64_t misaligned_pairs = 0;
  std::int64_t stale_comma_fields = 0;
  std::int64_t asterisk_fields = 0;
  std::int64_t nan_fields = 0;
  // A skipped hour: the open that failed.
  Stream skipped_stream = Stream::primary;
  int condition = 0;
  std::string file;
  // The stop's hour: where and why, e.g.
  // "condition 64, nav/gps2436307.p01 line 1002 column 39: '1O.8'".
  std::string stop_text;
};

// The stop first, then what comes after it, then what the hour was.
HourState hour_state(const HourSummary& hour);

struct DaySummary {
  std::string day_file;
  std::string day_file_state;  // matches, missing, incomplete, differs, stale
  std::int64_t lines = 0;
};

struct PictureFinding {
  int rank = 0;  // 0 is the most serious; the table is ordered by it
  std::string kind;
  int day = 0;
  int hour = -1;  // -1: the whole day or the settings
  std::string text;
};

struct PictureSettings {
  std::string directory;
  std::string primary_prefix;
  std::string secondary_prefix;
  int first_day = 0;
  int last_day = 0;
  int year = 0;
  double max_skew_s = 1;
};

struct PictureDay {
  int day = 0;
  bool summarised = false;
  DaySummary summary;
  std::array<HourSummary, 24> hours;
  std::unique_ptr<DayColumns> columns;  // from the day's first pair on
};

class CruisePicture {
 public:
  explicit CruisePicture(PictureSettings settings);
  ~CruisePicture();
  CruisePicture(const CruisePicture&) = delete;
  CruisePicture& operator=(const CruisePicture&) = delete;

  // One pair of `hour` of `day`, as its day line (42 characters) is written.
  // Allocates only for a day's first pair. Pairs of hours that do not follow
  // each other are not joined by a line.
  void add_pair(int day, int hour, std::string_view day_line);

  void set_day(int day, DaySummary summary);
  void set_hour(int day, int hour, HourSummary summary);
  void add_finding(PictureFinding finding);

  // The page: self-contained HTML with inline SVG and CSS.
  void render(std::ostream& out) const;

  // The day's record, or null when nothing was given for it.
  const PictureDay* day(int day) const;

 private:
  PictureDay& find_day(int day);

  PictureSettings settings_;
  std::vector<PictureDay> days_;
  std::vector<PictureFinding> findings_;
  std::size_t last_day_index_ = static_cast<std::size_t>(-1);  // the day of the last pair
  int last_hour_ = -2;
};

// Writes the page of `days` (in any order) and `findings` (in any order).
void render_picture(std::ostream& out, const PictureSettings& settings,
                    const std::vector<PictureDay>& days, const std::vector<PictureFinding>& findings);

}  // namespace corvane

#endif  // CORVANE_AUDIT_PICTURE_H_
