// The picture of a cruise: a self-contained HTML page with one row of hour
// cells per day, a quick-look chart per day and the findings. The audit's pass
// feeds it every day line as composed; the page is written from the pass's
// report afterwards.
#ifndef CORVANE_AUDIT_PICTURE_H_
#define CORVANE_AUDIT_PICTURE_H_

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string_view>
#include <vector>

#include "audit/picture_columns.h"
#include "audit/report.h"

namespace corvane::audit {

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

class CruisePicture {
 public:
  CruisePicture();
  ~CruisePicture();
  CruisePicture(const CruisePicture&) = delete;
  CruisePicture& operator=(const CruisePicture&) = delete;

  // One pair of `hour` of `day`: its values and the day line (42 characters)
  // composed from them; a value the line does not hold as a number is not
  // drawn. Allocates only for a day's first pair. Pairs of hours that do not
  // follow each other are not joined by a line.
  void add_pair(std::int32_t day, int hour, const DayLineValues& values, std::string_view day_line);

  // The day's chart so far, or null before its first pair.
  const DayColumns* columns(std::int32_t day) const;

  // The page for `report`, the report of the pass that fed the pairs, made in
  // the run directory `directory`.
  void render(std::ostream& out, const Report& report, std::string_view directory) const;

 private:
  struct DayChart {
    std::int32_t day;
    std::unique_ptr<DayColumns> columns;
  };

  std::vector<DayChart> charts_;
  std::size_t last_index_ = static_cast<std::size_t>(-1);  // the chart of the last pair
  int last_hour_ = -2;
};

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_PICTURE_H_
