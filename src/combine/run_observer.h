// An optional onlooker of a run: told what the walk over the days and hours
// does, without changing it. A run with an observer only looks: it creates
// no file, and the day lines go to the observer instead of the day files.
#ifndef CORVANE_COMBINE_RUN_OBSERVER_H_
#define CORVANE_COMBINE_RUN_OBSERVER_H_

#include <cstdint>
#include <string_view>

#include "combine/day_values.h"
#include "combine/hour_result.h"

namespace corvane {

// One record pair, as its day line would hold it.
struct PairObservation {
  std::int32_t pair;  // from 1 within the hour; both records are on line pair + 1
  DayValues values;
  // Whether the field was read between comma columns that an earlier record
  // left in the comma table (its own line has too few commas).
  bool stale_secondary_field2;
  bool stale_primary_field9;
  bool stale_primary_field8;
  std::string_view primary_line;  // the primary record's text, blank-padded; valid during pair() only
};

class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // The day file was opened on connection 3 (`condition` 0) or refused.
  virtual void day_begins(std::int32_t day, std::string_view day_file, int condition) = 0;
  // An hour whose open on `connection` (1 primary, 2 secondary) failed with
  // `condition`; `file` is the name as resolved.
  virtual void hour_skipped(std::int32_t day, int hour, int connection, int condition,
                            std::string_view file) = 0;
  virtual void pair(const PairObservation& pair) = 0;
  // After the hour's pairs; both hourly files are still connected, positioned
  // where the hour left them.
  virtual void hour_combined(std::int32_t day, int hour, const HourResult& result) = 0;
  virtual void day_ends(std::int32_t day) = 0;
};

}  // namespace corvane

#endif  // CORVANE_COMBINE_RUN_OBSERVER_H_
