// One hour paired again from copies of its two hourly files, by the run's own
// pairing (process_hour), with the pairs told to an observer: to see what an
// hour gives when some of its records are left out, without touching a file.
#ifndef CORVANE_COMBINE_REPLAY_HOUR_H_
#define CORVANE_COMBINE_REPLAY_HOUR_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "combine/hour.h"
#include "combine/hour_copy.h"
#include "combine/run_observer.h"

namespace corvane {

// Lines of one of the hour's files to leave out: `first_line` to `last_line`
// of that file, counted from 1 with the header as line 1.
struct LeftOut {
  int connection = 0;  // 1 the primary file, 2 the secondary one; 0 leaves nothing out
  std::int32_t first_line = 0;
  std::int32_t last_line = 0;
};

// `bytes` without the lines `first_line` to `last_line` (each line up to and
// with its line feed); lines past the end are none.
std::string without_lines(std::string_view bytes, std::int32_t first_line, std::int32_t last_line);

// Pairs the hour of `day` from `copy`, with `left_out` taken out of its file,
// as process_hour pairs it, starting from `state`: a copy of the run's
// pairing state as it was when the hour began (the comma table carries over
// from hour to hour). The replay goes on in `state`. Each pair goes to
// `observer` (only its `pair` is called), nothing is written.
//
// The hour's files are put on connections 1 and 2 for the replay (see
// HourCopyOnConnections): whatever those held is closed first, and both are
// closed afterwards. A stop's line is the line of the file as it is, the
// lines left out counted; its field lies in `state`.
HourResult replay_hour(PairingState& state, std::int32_t day, const HourCopy& copy, const LeftOut& left_out,
                       RunObserver& observer);

}  // namespace corvane

#endif  // CORVANE_COMBINE_REPLAY_HOUR_H_
