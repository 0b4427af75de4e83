/*
 * Reads a line through next_line, copies it into the field, and marks where `mark` stands across
 * the field's whole `length`.
 */
#include "files/padded_line.h"

namespace corvane {

LineOutcome padded_line_by_next_line(LineBuffer& b, ByteSource& source, char* field, std::size_t length, char mark,
                                     ByteMarks* marks, std::uint32_t* error) {
  const char* line;
  std::size_t count;
  const LineOutcome outcome = next_line(b, source, &line, &count, error);
  // Any other outcome leaves the field and the marks untouched.
  if (outcome == LineOutcome::line) {
    copy_to_field(line, count, field, length);
    *marks = kernels::chosen::mark_bytes(field, length, mark);
  }
  return outcome;
}

}  // namespace corvane
