// One hour of a day: the two open hourly files combined into day lines.
#ifndef CORVANE_COMBINE_HOUR_H_
#define CORVANE_COMBINE_HOUR_H_

#include <cstdint>

#include "combine/hour_result.h"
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

// Reads the two headers, then pairs the records of the primary file
// (connection 1) and the secondary file (connection 2) in order. Without an
// observer each pair becomes a day line on connection 3; with one, nothing is
// written and the observer is told each pair instead. Leaves all three
// connections as they were.
HourResult process_hour(PairingState& state, std::int32_t day, RunObserver* observer);

}  // namespace corvane

#endif  // CORVANE_COMBINE_HOUR_H_
