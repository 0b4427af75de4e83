// A line read into a padded field: a field with scratch room past its end,
// so that the line's blocks are stored whole and blanks over its end in whole
// blocks, and the marks of one byte value in the filled field come from the
// same pass that finds the line feed.
#ifndef CORVANE_FILES_PADDED_LINE_H_
#define CORVANE_FILES_PADDED_LINE_H_

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <bit>
#include <cstddef>
#include <cstdint>

#include "files/line_buffer.h"

namespace corvane {

// Where one byte value stands in a field of up to 128 bytes: bit i (of low,
// then high) is set when byte i of the field is that value.
struct ByteMarks {
  std::uint64_t low;
  std::uint64_t high;
};

// The marks of `mark` in the first `length` bytes (at most 128) of `field`.
ByteMarks mark_bytes(const char* field, std::size_t length, char mark);

// The room of a padded field: its first `length` bytes (16 to 96) are the
// field, the rest scratch that a read may fill.
constexpr std::size_t kPaddedFieldRoom = 128;

namespace line_pass {

// The bytes the pass looks at: six sixteen-byte blocks.
constexpr std::size_t kBytes = 96;

// The marks below bit n (any n; from 128 on, all of them).
inline ByteMarks below(ByteMarks marks, std::size_t n) {
  if (n < 64) return {marks.low & ((std::uint64_t{1} << n) - 1), 0};
  if (n < 128) return {marks.low, marks.high & ((std::uint64_t{1} << (n - 64)) - 1)};
  return marks;
}

#if defined(__SSE2__)
// The marks of one block of sixteen bytes at bit `at` (a multiple of 16, below 128).
inline void mark_block(__m128i block, __m128i wanted, std::size_t at, ByteMarks& marks) {
  const std::uint64_t bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)));
  if (at < 64) marks.low |= bits << at;
  else marks.high |= bits << (at - 64);
}

// Line bytes where the column (from 0) lies below `count`, blanks from there on.
inline __m128i line_or_blanks(__m128i bytes, std::size_t at, __m128i count) {
  const __m128i columns = _mm_add_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                       _mm_set1_epi8(static_cast<char>(at)));
  const __m128i keep = _mm_cmplt_epi8(columns, count);
  return _mm_or_si128(_mm_and_si128(keep, bytes), _mm_andnot_si128(keep, _mm_set1_epi8(' ')));
}
#endif

}  // namespace line_pass

// The one pass of next_line_to_padded_field: the line found, marked and
// copied when its line feed lies in the 96 bytes from the first pending one.
// Precondition: a field of 16 to 96 bytes, some bytes pending, and 96 bytes
// of the buffer from the first pending one, whatever they hold past the
// pending ones (those are never taken). False, with nothing changed, when it
// does not hold or no line feed lies there.
[[gnu::always_inline]] inline bool padded_line_in_pass(LineBuffer& b, char* field, std::size_t length, char mark,
                                                       ByteMarks* marks, LineOutcome* outcome) {
#if defined(__SSE2__)
  using namespace line_pass;
  // Stores reach no further than byte 96 + 32 of the field: whole blocks up to
  // its length, and blanks over the 32 bytes from the line's end.
  static_assert(kPaddedFieldRoom >= kBytes + 32);
  if (length < 16 || length > kBytes) return false;
  // The pending bytes lie inside the buffer: 96 of them are 96 bytes of it.
  const std::size_t pending = b.pending_count();
  if (pending < kBytes && (pending == 0 || static_cast<std::size_t>(b.bytes + b.capacity - b.next) < kBytes))
    return false;
  const char* from = b.next;
  __m128i block[kBytes / 16];
  ByteMarks found = {0, 0};
  const __m128i feed_bytes = _mm_set1_epi8('\n');
  const __m128i mark_bytes = _mm_set1_epi8(mark);
  for (std::size_t i = 0; i < kBytes / 16; ++i) {
    block[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * i));
    mark_block(block[i], mark_bytes, 16 * i, found);
  }
  ByteMarks feeds = {0, 0};
  mark_block(block[4], feed_bytes, 64, feeds);
  mark_block(block[5], feed_bytes, 80, feeds);
  // The usual line, of 64 bytes or more, has no byte of the line feed's value
  // or below in its first four blocks: their smallest bytes show it in one
  // step. Otherwise every block is looked at.
  const __m128i least = _mm_min_epu8(_mm_min_epu8(block[0], block[1]), _mm_min_epu8(block[2], block[3]));
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(least, feed_bytes), least)) != 0) {
    for (std::size_t i = 0; i < 4; ++i) mark_block(block[i], feed_bytes, 16 * i, feeds);
  }
  // Feeds past the pending bytes are none.
  if (pending < kBytes) feeds = below(feeds, pending);
  if ((feeds.low | feeds.high) == 0) return false;
  const std::size_t feed = feeds.low != 0 ? static_cast<std::size_t>(std::countr_zero(feeds.low))
                                          : 64 + static_cast<std::size_t>(std::countr_zero(feeds.high));
  b.next += feed + 1;
  // One CR before the line feed dropped, without a branch: an empty line
  // looks at its own line feed instead.
  std::size_t count = feed;
  count -= static_cast<std::size_t>(from[count - (count != 0)] == '\r');
  if (count == 1 && from[0] == '\x1a') {
    *outcome = LineOutcome::end_of_file;
    return true;
  }
  if (count + 32 >= length) {
    for (std::size_t at = 0; at < length; at += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(field + at), block[at / 16]);
    const __m128i blanks = _mm_set1_epi8(' ');
    _mm_storeu_si128(reinterpret_cast<__m128i*>(field + count), blanks);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(field + count + 16), blanks);
  } else {
    const __m128i limit = _mm_set1_epi8(static_cast<char>(count));
    for (std::size_t at = 0; at < length; at += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(field + at), line_or_blanks(block[at / 16], at, limit));
  }
  *marks = below(found, count < length ? count : length);
  *outcome = LineOutcome::line;
  return true;
#else
  (void)b, (void)field, (void)length, (void)mark, (void)marks, (void)outcome;
  return false;
#endif
}

// padded_line_in_pass for the usual long line in fewer steps. Precondition
// of the steps: 96 bytes pending (so every line feed among them is pending),
// a field of 16 to 95 bytes, a mark that is neither a line feed nor a CR.
// Taken only when none of the first 64 bytes is a line feed or below and a
// line feed lies in the next 32: the line (without a CR) holds 63 bytes or
// more, blanks over the 32 bytes from its end reach past the field, and a
// mark stands below the first line feed exactly when it stands below the
// line's end. False, with nothing changed, for every other line.
[[gnu::always_inline]] inline bool padded_long_line_in_pass(LineBuffer& b, char* field, std::size_t length, char mark,
                                                            ByteMarks* marks) {
#if defined(__SSE2__)
  using namespace line_pass;
  static_assert(kPaddedFieldRoom >= kBytes + 32);
  if (length < 16 || length >= kBytes || mark == '\n' || mark == '\r') return false;
  if (b.pending_count() < kBytes) return false;
  const char* from = b.next;
  __m128i block[kBytes / 16];
#pragma GCC unroll 6
  for (std::size_t i = 0; i < kBytes / 16; ++i)
    block[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * i));
  const __m128i feed_bytes = _mm_set1_epi8('\n');
  const __m128i least = _mm_min_epu8(_mm_min_epu8(block[0], block[1]), _mm_min_epu8(block[2], block[3]));
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(least, feed_bytes), least)) != 0) return false;
  // The line feeds of bytes 64 to 95, the first at 64 + past.
  const std::uint32_t feeds = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block[4], feed_bytes))) |
                              static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block[5], feed_bytes))) << 16;
  if (feeds == 0) return false;
  const std::size_t past = static_cast<unsigned>(std::countr_zero(feeds));
  b.next += 64 + past + 1;
  std::size_t count = 64 + past;
  if (from[count - 1] == '\r') [[likely]]
    --count;
#pragma GCC unroll 6
  for (std::size_t at = 0; at < length; at += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(field + at), block[at / 16]);
  const __m128i blanks = _mm_set1_epi8(' ');
  _mm_storeu_si128(reinterpret_cast<__m128i*>(field + count), blanks);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(field + count + 16), blanks);
  const __m128i mark_bytes = _mm_set1_epi8(mark);
  ByteMarks found = {0, 0};
#pragma GCC unroll 6
  for (std::size_t i = 0; i < kBytes / 16; ++i) mark_block(block[i], mark_bytes, 16 * i, found);
  found.high &= feeds - 1;
  *marks = below(found, length);
  return true;
#else
  (void)b, (void)field, (void)length, (void)mark, (void)marks;
  return false;
#endif
}

// next_line_to_field into a padded field, then mark_bytes on it.
LineOutcome padded_line_by_next_line(LineBuffer& buffer, ByteSource& source, char* field, std::size_t length,
                                     char mark, ByteMarks* marks, std::uint32_t* error);

// next_line_to_field into a padded field of `length` bytes (16 to 96), also
// giving where `mark` stands in the filled field: the long line's pass or the
// pass when they can, else the general way.
inline LineOutcome next_line_to_padded_field(LineBuffer& buffer, ByteSource& source, char* field, std::size_t length,
                                             char mark, ByteMarks* marks, std::uint32_t* error) {
  if (padded_long_line_in_pass(buffer, field, length, mark, marks)) return LineOutcome::line;
  LineOutcome outcome;
  if (padded_line_in_pass(buffer, field, length, mark, marks, &outcome)) return outcome;
  return padded_line_by_next_line(buffer, source, field, length, mark, marks, error);
}

}  // namespace corvane

#endif  // CORVANE_FILES_PADDED_LINE_H_
