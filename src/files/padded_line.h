// A line read into a padded field: a field with scratch room past its end,
// so that the line pass stores the line's blocks whole, and the marks of one
// byte value in the filled field come from the same pass that finds the line
// feed (kernels/line_pass.h).
#ifndef CORVANE_FILES_PADDED_LINE_H_
#define CORVANE_FILES_PADDED_LINE_H_

#include <cstddef>
#include <cstdint>

#include "files/line_buffer.h"
#include "kernels/kernels.h"

namespace corvane {

// The lines a loop of line passes expects: of the usual length (the line
// feed at byte 64 to 95 of the pending bytes), or of any length, the pass
// then taking short and long lines in line too (pass_line_any_length).
enum class LineLengths { usual, any };

// What padded_line_in_pass_of did: no line taken, a line of the usual
// length taken, or one of another length.
enum class PassTaken { none, usual_length, other_length };

// padded_line_in_pass (below) with the pass for `kLengths`, also telling
// whether the line taken is of the usual length. (Where the pass takes the
// usual line in line, the place of its line feed is known there, and the
// test costs nothing.)
template <LineLengths kLengths>
[[gnu::always_inline]] inline PassTaken padded_line_in_pass_of(LineBuffer& b, char* field, std::size_t length,
                                                               char mark, ByteMarks* marks) {
  const std::size_t pending = b.pending_count();
  if (pending < kPassBytes) [[unlikely]] {
    if (pending == 0 || static_cast<std::size_t>(b.bytes + b.capacity - b.next) < kPassBytes)
      return PassTaken::none;
  }
  PassedLine line;
  const bool taken = kLengths == LineLengths::usual
                         ? kernels::chosen::pass_line(b.next, pending, field, length, mark, &line)
                         : kernels::chosen::pass_line_any_length(b.next, pending, field, length, mark, &line);
  if (!taken) [[unlikely]]
    return PassTaken::none;
  b.next += line.feed + 1;
  *marks = line.marks;
  return line.feed - 64 < kPassBytes - 64 ? PassTaken::usual_length : PassTaken::other_length;
}

// The line pass on the buffer's pending bytes, into a padded field of
// `length` bytes (16 to 96), with the marks of `mark` (not a blank) in the
// filled field. Taken when some bytes are pending, 96 bytes of the buffer
// lie from the first of them, and a line feed stands among them that ends a
// line (not one of only Ctrl-Z, which ends the file): the buffer moves past
// the line. False for every other line, with the buffer as it was (the field
// may have been written).
[[gnu::always_inline]] inline bool padded_line_in_pass(LineBuffer& b, char* field, std::size_t length, char mark,
                                                       ByteMarks* marks) {
  return padded_line_in_pass_of<LineLengths::usual>(b, field, length, mark, marks) != PassTaken::none;
}

// next_line_to_field into a padded field, then the marks of the field.
LineOutcome padded_line_by_next_line(LineBuffer& buffer, ByteSource& source, char* field, std::size_t length,
                                     char mark, ByteMarks* marks, std::uint32_t* error);

// next_line_to_field into a padded field of `length` bytes (16 to 96), also
// giving where `mark` stands in the filled field: the pass when it can, else
// the general way.
inline LineOutcome next_line_to_padded_field(LineBuffer& buffer, ByteSource& source, char* field, std::size_t length,
                                             char mark, ByteMarks* marks, std::uint32_t* error) {
  if (padded_line_in_pass(buffer, field, length, mark, marks)) return LineOutcome::line;
  return padded_line_by_next_line(buffer, source, field, length, mark, marks, error);
}

}  // namespace corvane

#endif  // CORVANE_FILES_PADDED_LINE_H_
