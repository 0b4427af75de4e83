// Diagnostic lines: the host line, the condition's line, and the way from a
// severe condition to the end of the run.
#ifndef CORVANE_FILES_DIAGNOSTICS_H_
#define CORVANE_FILES_DIAGNOSTICS_H_

#include <cstdint>
#include <string_view>

#include "files/condition.h"

namespace corvane {

// Writes "kestrel: " and the host's text for one of its codes, then a line
// end unless the text brings its own, to standard error.
void show_host_line(std::uint32_t code);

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
[[noreturn]] void fatal(Condition condition, int unit, std::string_view file, std::uint32_t host_error = 0);

// A number that cannot be read from a field of text in memory (condition 64,
// unit -5, "Internal Formatted Read").
[[noreturn]] void fail_internal_read();

}  // namespace corvane

#endif  // CORVANE_FILES_DIAGNOSTICS_H_
