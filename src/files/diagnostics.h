// The one way a run ends: the normal end, a fatal condition, or an interrupt.
#ifndef CORVANE_FILES_DIAGNOSTICS_H_
#define CORVANE_FILES_DIAGNOSTICS_H_

#include <string_view>

#include "files/condition.h"

namespace corvane {

// Writes "kestrel: " and the host's text for an errno, then CR LF, to stderr.
void show_host_line(int error_code);

// Writes the diagnostic line for a condition tied to a connection. A severe
// condition then closes every connection and ends the process with the
// condition number as exit status; other classes return.
void show_diagnostic(Condition condition, int unit, std::string_view file);

// The same for a condition that names no connection (41).
void show_diagnostic(Condition condition);

// The line of condition 200 for an interrupt, such as "control-C"; returns.
void show_event_diagnostic(const char* event);

// A severe condition on a connection: the host line first when `error_code`
// is nonzero, then the diagnostic line; never returns.
[[noreturn]] void fatal(Condition condition, int unit, std::string_view file, int error_code = 0);

// A number that cannot be read from a field of text in memory (condition 64,
// unit -5, "Internal Formatted Read").
[[noreturn]] void fail_internal_read();

// Closes every connection still connected; only the first call does anything.
void close_at_exit();

// The normal end: closes everything, prints nothing, exit status 0.
[[noreturn]] void end_run();

// Ends the process with `status` at once; nothing else is closed.
[[noreturn]] void exit_process(int status);

// For fuzz harnesses only, never set by the program: a severe condition calls
// `hook` with its number right after the diagnostic line, before anything is
// closed; the hook must not return (it throws), and the run does not end.
using FatalHook = void (*)(int condition_number);
void set_fatal_hook(FatalHook hook);

}  // namespace corvane

#endif  // CORVANE_FILES_DIAGNOSTICS_H_
