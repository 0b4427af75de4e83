// The whole run: settings, then every day and hour of the range.
#ifndef CORVANE_RUN_TRAVERSAL_H_
#define CORVANE_RUN_TRAVERSAL_H_

#include "combine/hour.h"
#include "combine/run_observer.h"
#include "run/settings.h"

namespace corvane {

// Walks the days of `settings` and their hours 0 to 23: opens the day file,
// opens both hourly files of each hour (an hour whose open fails is skipped)
// and combines them. Without an observer it returns at the first hour that
// stopped, with that hour's stop (condition 0: every day done); a failure of
// a day file ends the run. With an observer nothing ends the walk: the day
// file is opened as an existing file and may be refused, and every hour is
// reported to the observer.
HourStop walk_days(const RunSettings& settings, PairingState& state, RunObserver* observer);

// Ends the run with the diagnostic of an hour's stop.
[[noreturn]] void end_at_stop(const HourStop& stop);

// Reads the settings, walks the days and hours, and ends the process.
[[noreturn]] void run();

}  // namespace corvane

#endif  // CORVANE_RUN_TRAVERSAL_H_
