// One hour of a day: the two open hourly files combined into day lines.
#ifndef CORVANE_COMBINE_HOUR_H_
#define CORVANE_COMBINE_HOUR_H_

#include <cstdint>

#include "combine/stream_record.h"
#include "combine/usual_pair.h"
#include "fields/numeric_input.h"
#include "files/connection_numbers.h"
#include "files/padded_line.h"

namespace corvane {

class RunObserver;

inline constexpr int kPairLimit = 4000;

// What pairing keeps from one pair to the next for the whole run: the two
// record lines and the comma table that both streams share and that is never
// cleared. Created once by the run, all zero.
// Each line is a padded field: past its kRecordLength bytes, scratch for the
// reads.
struct PairingState {
  char primary_line[kPaddedFieldRoom];
  char secondary_line[kPaddedFieldRoom];
  CommaTable commas;
  CommaPrefix primary_prefix;
};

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

// Reads the two headers, then pairs the records of the primary file
// (connection 1) and the secondary file (connection 2) in order. Without an
// observer each pair becomes a day line on connection 3; with one, nothing is
// written and the observer is told each pair instead. Leaves all three
// connections as they were.
HourResult process_hour(PairingState& state, std::int32_t day, RunObserver* observer);

}  // namespace corvane

#endif  // CORVANE_COMBINE_HOUR_H_
