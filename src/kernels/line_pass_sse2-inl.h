// The line pass in SSE2: sixteen bytes a step.
#ifndef CORVANE_KERNELS_LINE_PASS_SSE2_INL_H_
#define CORVANE_KERNELS_LINE_PASS_SSE2_INL_H_

#include <emmintrin.h>

#include <bit>
#include <cstring>

#include "kernels/line_other_sse2-inl.h"
#include "kernels/line_pass.h"

namespace corvane::kernels::sse2 {

namespace line_detail {

// The marks of one block of sixteen bytes at bit `at` (a multiple of 16, below 128).
inline void mark_block(__m128i block, __m128i wanted, std::size_t at, ByteMarks& marks) {
  const std::uint64_t bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)));
  if (at < 64) marks.low |= bits << at;
  else marks.high |= bits << (at - 64);
}

}  // namespace line_detail

// Inlined into its caller in every build, so that the field's length and
// the marks the caller keeps are known there.
[[gnu::always_inline]] inline bool pass_line(const char* from, std::size_t pending, char* field, std::size_t length,
                                             char mark, PassedLine* line) {
  using line_detail::mark_block;
  // Stores reach no further than byte 96 + 32 of the field: whole blocks up
  // to its length, and blanks over the 32 bytes from the line's end.
  static_assert(kPaddedFieldRoom >= kPassBytes + 32);
  // Each way out a branch of its own: fewer steps than one joined test.
  if ((length >= kPassBytes) | (pending < kPassBytes)) [[unlikely]]
    return pass_other_line(from, pending, field, length, mark, line);
  __m128i block[kPassBytes / 16];
#pragma GCC unroll 6
  for (std::size_t i = 0; i < kPassBytes / 16; ++i)
    block[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * i));
  // The usual line: 96 bytes pending, none of the first 64 of the line
  // feed's value or below (their smallest bytes show it in one step), and a
  // line feed in the next 32. It holds 63 bytes or more (without a CR), so
  // blanks over the 32 bytes from its end reach past the field.
  const __m128i feed_bytes = _mm_set1_epi8('\n');
  const __m128i least = _mm_min_epu8(_mm_min_epu8(block[0], block[1]), _mm_min_epu8(block[2], block[3]));
  const std::uint32_t feeds = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block[4], feed_bytes))) |
                              static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block[5], feed_bytes))) << 16;
  const bool low_bytes = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(least, feed_bytes), least)) != 0;
  if (low_bytes) [[unlikely]]
    return pass_other_line(from, pending, field, length, mark, line);
  if (feeds == 0) [[unlikely]]
    return pass_long_line(from, pending, field, length, mark, line);
  const std::size_t feed = 64 + static_cast<unsigned>(__builtin_ctz(feeds));  // feeds is not 0
  std::size_t count = feed;
  if (from[count - 1] == '\r') [[likely]]
    --count;
#pragma GCC unroll 6
  for (std::size_t at = 0; at < length; at += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(field + at), block[at / 16]);
  const __m128i blanks = _mm_set1_epi8(' ');
  _mm_storeu_si128(reinterpret_cast<__m128i*>(field + count), blanks);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(field + count + 16), blanks);
  // A mark (never a CR) stands below the line's end exactly when it stands
  // below the line feed.
  const __m128i mark_bytes = _mm_set1_epi8(mark);
  ByteMarks found = {0, 0};
#pragma GCC unroll 6
  for (std::size_t i = 0; i < kPassBytes / 16; ++i) mark_block(block[i], mark_bytes, 16 * i, found);
  found.high &= feeds - 1;
  *line = {feed, count, marks_below(found, length)};
  return true;
}

inline ByteMarks mark_bytes(const char* field, std::size_t length, char mark) {
  if (length < 16) {
    ByteMarks marks = {0, 0};
    for (std::size_t i = 0; i < length; ++i)
      if (field[i] == mark) marks.low |= std::uint64_t{1} << i;
    return marks;
  }
  if (length > 128) length = 128;
  const __m128i wanted = _mm_set1_epi8(mark);
  ByteMarks found = {0, 0};
  std::size_t at = 0;
  for (; at + 16 <= length; at += 16)
    line_detail::mark_block(_mm_loadu_si128(reinterpret_cast<const __m128i*>(field + at)), wanted, at, found);
  if (at != length) {
    // The last block ends with the field; the bits it shares with the one
    // before it are the same.
    const std::size_t last = length - 16;
    const std::uint64_t bits = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(field + last)), wanted)));
    if (last < 64) {
      found.low |= bits << last;
      if (last + 16 > 64) found.high |= bits >> (64 - last);
    } else {
      found.high |= bits << (last - 64);
    }
  }
  return found;
}

}  // namespace corvane::kernels::sse2

#endif  // CORVANE_KERNELS_LINE_PASS_SSE2_INL_H_
