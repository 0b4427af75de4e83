// How an hour of a day ended.
#ifndef CORVANE_COMBINE_HOUR_RESULT_H_
#define CORVANE_COMBINE_HOUR_RESULT_H_

#include <cstdint>

#include "fields/numeric_input.h"

namespace corvane {

enum class HourEnd : std::uint8_t {
  primary_end,    // the primary file ended
  secondary_end,  // the secondary file ended; the primary record read last is dropped
  pair_limit,     // kPairLimit pairs
  stopped,        // a condition the run has no recovery from; see HourStop
};

// Where an hour met a condition that ends the run: 24 when an hourly file
// ends before its header (on `connection`), 64 for a field that is not a
// number. The run reports the latter as connection -5.
struct HourStop {
  int condition = 0;   // 0 when the hour did not stop
  int connection = 0;  // the hourly file whose line it was: 1 or 2
  std::int32_t line = 0;  // line of that file, the header being line 1
  FieldWindow field = {nullptr, 0};  // the field that was refused, inside that line
  int column = 0;      // the field's first column, from 1 (0 without a field)
};

struct HourResult {
  HourEnd ended_by;
  std::int32_t pairs;  // day lines written (or handed to the observer)
  HourStop stop;       // ended_by == stopped
};

}  // namespace corvane

#endif  // CORVANE_COMBINE_HOUR_RESULT_H_
