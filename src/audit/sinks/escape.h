// Names and values from the run directory made safe to show: valid UTF-8
// for JSON, and besides no control character for a terminal.
#ifndef CORVANE_AUDIT_SINKS_ESCAPE_H_
#define CORVANE_AUDIT_SINKS_ESCAPE_H_

#include <string>
#include <string_view>

namespace corvane::audit {

// `bytes` as valid UTF-8: well-formed sequences as they are, every other
// byte as the four characters \xHH.
std::string valid_utf8(std::string_view bytes);

// valid_utf8, and besides every control character (C0, DEL, C1) as \xHH of
// its bytes, the line feed too unless `keep_line_feed`.
std::string printable(std::string_view bytes, bool keep_line_feed = false);

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_SINKS_ESCAPE_H_
