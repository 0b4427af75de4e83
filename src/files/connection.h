// Numbered connections to open text files: open, re-open, close, and the
// reading and writing of lines through them.
#ifndef CORVANE_FILES_CONNECTION_H_
#define CORVANE_FILES_CONNECTION_H_

#include <cstddef>
#include <string_view>

#include "files/host.h"

namespace corvane {

enum class Recovery { none, returned };

// Opens `name` on connection `number`. Returns 0, or with Recovery::returned the
// condition number of a failure; without recovery a failure ends the run.
int open_connection(int number, std::string_view name, OpenStatus status, Recovery recovery);

// The same with the open status given as a word ("old", "unknown"), matched
// without regard to case and after trailing blanks are removed.
int open_connection(int number, std::string_view name, std::string_view status_word, Recovery recovery);

// From now on every open only looks: read only, nothing created, nothing held
// (OpenIntent::inspect). For a program that reports on files without changing them.
void open_for_inspection_only();

// Closes a connection; a number that is not connected is left alone. A failure ends the run.
void close_connection(int number);

enum class ReadResult { line, end_of_file };

// Fills `field` (exactly `length` bytes) with the next line of the connection:
// its first `length` bytes, then blanks. End of file is returned only with
// Recovery::returned; without it the run ends with condition 24.
ReadResult read_text_line(int number, char* field, std::size_t length, Recovery recovery);

// A connection number's slot, looked up once for many reads; null when the
// number has never been opened. Slots are never given back, so it stays the
// number's for the whole run.
struct Connection;
Connection* connection_slot(int number);

// The next line of the connection, whole, without its terminator; valid until
// the next operation on the connection. End of file ends the run (condition 24).
std::string_view read_whole_line(int number);

// The same with a choice of recovery: `line` is set when a line was read; end
// of file is returned only with Recovery::returned.
ReadResult read_whole_line(int number, std::string_view* line, Recovery recovery);

// Writes one finished output line (terminator included), then makes the
// first-write cut when one is pending. A read-only connection ends the run
// with condition 47, a refused write or cut with 38.
void write_record(int number, const char* bytes, std::size_t count);

// The resolved name of a connection ("" when it has never been opened).
std::string_view connection_name(int number);

// Whether a connection is connected.
bool is_connected(int number);

}  // namespace corvane

#endif  // CORVANE_FILES_CONNECTION_H_
