// The line pass: the one pass over a line's bytes that every record read
// uses. It finds the line's end, fills the field the line is read into and
// marks where one byte value stands in it, all from the same loads.
#ifndef CORVANE_KERNELS_LINE_PASS_H_
#define CORVANE_KERNELS_LINE_PASS_H_

#include <cstddef>
#include <cstdint>

namespace corvane {

// Where one byte value stands in a field of up to 128 bytes: bit i (of low,
// then high) is set when byte i of the field is that value.
struct ByteMarks {
  std::uint64_t low;
  std::uint64_t high;
};

// The marks below bit n (any n; from 128 on, all of them).
inline ByteMarks marks_below(ByteMarks marks, std::size_t n) {
  if (n < 64) return {marks.low & ((std::uint64_t{1} << n) - 1), 0};
  if (n < 128) return {marks.low, marks.high & ((std::uint64_t{1} << (n - 64)) - 1)};
  return marks;
}

// The room of a padded field: its first `length` bytes (16 to 96) are the
// field, the rest scratch that a pass may fill.
inline constexpr std::size_t kPaddedFieldRoom = 128;

// The bytes a pass looks at.
inline constexpr std::size_t kPassBytes = 96;

// A line the pass took: the line feed's place from the first pending byte,
// the line's length without it and without one CR before it, and the marks
// in the filled field.
struct PassedLine {
  std::size_t feed;
  std::size_t count;
  ByteMarks marks;
};

// Every implementation has
//
//   bool pass_line(const char* from, std::size_t pending, char* field,
//                  std::size_t length, char mark, PassedLine* line);
//
// Precondition: the first `pending` bytes from `from` (1 or more) are the
// line's candidates, and at least 96 bytes are readable there (past the
// pending ones they may hold anything); `field` has kPaddedFieldRoom bytes
// and `length` is 16 to 96; `mark` is neither a line feed nor a CR nor a
// blank. When a line feed stands among the pending bytes and the line it
// ends is not Ctrl-Z alone (the end of a file, which the general way reads):
// the field holds the line's first `length` bytes then blanks (its scratch
// anything), `line` is set with the marks of `mark` in the field's first
// min(count, length) bytes, and the answer is true. Otherwise false, with
// nothing written.
//
// And
//
//   bool pass_line_any_length(const char* from, std::size_t pending,
//                             char* field, std::size_t length, char mark,
//                             PassedLine* line);
//
// pass_line, with the same result for every line, for a loop whose lines
// are often not of the usual length (a line feed before byte 64 or past
// byte 95): where a set has a way for those it takes them in line too, at
// the cost of more code and registers where it is used.
//
// And
//
//   ByteMarks mark_bytes(const char* field, std::size_t length, char mark);
//
// the marks of `mark` in the first `length` bytes (up to 128) of `field`;
// it reads no byte past them.

}  // namespace corvane

#endif  // CORVANE_KERNELS_LINE_PASS_H_
