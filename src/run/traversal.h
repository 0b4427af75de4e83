// The whole run: settings, then every day and hour of the range.
#ifndef CORVANE_RUN_TRAVERSAL_H_
#define CORVANE_RUN_TRAVERSAL_H_

namespace corvane {

// Reads the settings, walks the days and hours, and ends the process.
[[noreturn]] void run();

}  // namespace corvane

#endif  // CORVANE_RUN_TRAVERSAL_H_
