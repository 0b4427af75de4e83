#include "files/padded_line.h"

namespace corvane {

ByteMarks mark_bytes(const char* field, std::size_t length, char mark) {
  ByteMarks marks = {0, 0};
  for (std::size_t i = 0; i < length && i < 128; ++i) {
    if (field[i] != mark) continue;
    if (i < 64) marks.low |= std::uint64_t{1} << i;
    else marks.high |= std::uint64_t{1} << (i - 64);
  }
  return marks;
}

LineOutcome padded_line_by_next_line(LineBuffer& b, ByteSource& source, char* field, std::size_t length, char mark,
                                     ByteMarks* marks, std::uint32_t* error) {
  const char* line;
  std::size_t count;
  const LineOutcome outcome = next_line(b, source, &line, &count, error);
  if (outcome == LineOutcome::line) {
    copy_to_field(line, count, field, length);
#if defined(__SSE2__)
    // The field's whole blocks, all inside the padded room.
    if (length <= line_pass::kBytes) {
      const __m128i wanted = _mm_set1_epi8(mark);
      ByteMarks found = {0, 0};
      for (std::size_t at = 0; at < length; at += 16)
        line_pass::mark_block(_mm_loadu_si128(reinterpret_cast<const __m128i*>(field + at)), wanted, at, found);
      *marks = line_pass::below(found, length);
      return outcome;
    }
#endif
    *marks = mark_bytes(field, length, mark);
  }
  return outcome;
}

}  // namespace corvane
