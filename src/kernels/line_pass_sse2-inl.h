// The line pass in SSE2: sixteen bytes a step.
#ifndef CORVANE_KERNELS_LINE_PASS_SSE2_INL_H_
#define CORVANE_KERNELS_LINE_PASS_SSE2_INL_H_

#include <emmintrin.h>

#include <bit>
#include <cstring>

#include "kernels/bit_place.h"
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

// A pass out of line into a line of its own, copied into `line` when it
// takes the line: `line` then never leaves the caller, which can keep it in
// registers and see on the usual path where its line feed stands.
template <bool (*kPass)(const char*, std::size_t, char*, std::size_t, char, PassedLine*)>
[[gnu::always_inline]] inline bool pass_out_of_line(const char* from, std::size_t pending, char* field,
                                                    std::size_t length, char mark, PassedLine* line) {
  PassedLine taken;
  if (!kPass(from, pending, field, length, mark, &taken)) return false;
  *line = taken;
  return true;
}

}  // namespace line_detail

// Inlined into its caller in every build, so that the field's length and
// the marks the caller keeps are known there.
[[gnu::always_inline]] inline bool pass_line(const char* from, std::size_t pending, char* field, std::size_t length,
                                             char mark, PassedLine* line) {
  using line_detail::mark_block;
  using line_detail::pass_out_of_line;
  // Stores reach no further than byte 96 + 32 of the field: whole blocks up
  // to its length, and blanks over the 32 bytes from the line's end.
  static_assert(kPaddedFieldRoom >= kPassBytes + 32);
  // Each way out a branch of its own: fewer steps than one joined test.
  if ((length >= kPassBytes) | (pending < kPassBytes)) [[unlikely]]
    return pass_out_of_line<pass_other_line>(from, pending, field, length, mark, line);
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
    return pass_out_of_line<pass_other_line>(from, pending, field, length, mark, line);
  if (feeds == 0) [[unlikely]]
    return pass_out_of_line<pass_long_line>(from, pending, field, length, mark, line);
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

// pass_line with short and long lines in line: for the loop that takes
// runs of them (see line_pass.h).
[[gnu::always_inline]] inline bool pass_line_any_length(const char* from, std::size_t pending, char* field,
                                                        std::size_t length, char mark, PassedLine* line) {
  using line_detail::mark_block;
  using line_detail::pass_out_of_line;
  static_assert(kPaddedFieldRoom >= kPassBytes + 32);
  if ((length >= kPassBytes) | (pending < kPassBytes)) [[unlikely]]
    return pass_out_of_line<pass_other_line>(from, pending, field, length, mark, line);
  __m128i block[kPassBytes / 16];
#pragma GCC unroll 6
  for (std::size_t i = 0; i < kPassBytes / 16; ++i)
    block[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * i));
  const __m128i feed_bytes = _mm_set1_epi8('\n');
  const __m128i blanks = _mm_set1_epi8(' ');
  const __m128i mark_bytes = _mm_set1_epi8(mark);
  const __m128i least = _mm_min_epu8(_mm_min_epu8(block[0], block[1]), _mm_min_epu8(block[2], block[3]));
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(least, feed_bytes), least)) != 0) {
    // A short line, its line feed in the first 64 bytes (otherwise the
    // other way): its blocks, then blanks from its end to byte 127 at most.
    const std::uint64_t near =
        other_line_detail::marks_of_four(block[0], block[1], block[2], block[3], feed_bytes);
    if (near == 0) [[unlikely]]
      return pass_out_of_line<pass_other_line>(from, pending, field, length, mark, line);
    const std::size_t feed = lowest_bit(near);
    const std::size_t count = feed - (feed != 0 && from[feed - 1] == '\r');
    if (count == 1 && from[0] == '\x1a') [[unlikely]]
      return false;
#pragma GCC unroll 4
    for (std::size_t i = 0; i < 4; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(field + 16 * i), block[i]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(field + 64), blanks);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(field + 80), blanks);
#pragma GCC unroll 4
    for (std::size_t at = 0; at < 64; at += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(field + count + at), blanks);
    const std::uint64_t found =
        other_line_detail::marks_of_four(block[0], block[1], block[2], block[3], mark_bytes);
    const std::size_t kept = count < length ? count : length;  // below 64
    *line = {feed, count, {found & ((std::uint64_t{1} << kept) - 1), 0}};
    return true;
  }
  const std::uint32_t feeds = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block[4], feed_bytes))) |
                              static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block[5], feed_bytes))) << 16;
  ByteMarks found = {0, 0};
  if (feeds == 0) {
    // A long line: its first 96 bytes are the field's (it holds 95 bytes
    // or more, so no blanks), its line feed after them.
    const char* end = other_line_detail::long_line_feed(from, pending);
    if (end == nullptr) return false;
    const auto feed = static_cast<std::size_t>(end - from);
#pragma GCC unroll 6
    for (std::size_t at = 0; at < length; at += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(field + at), block[at / 16]);
#pragma GCC unroll 6
    for (std::size_t i = 0; i < kPassBytes / 16; ++i) mark_block(block[i], mark_bytes, 16 * i, found);
    *line = {feed, feed - (from[feed - 1] == '\r'), marks_below(found, length)};
    return true;
  }
  // The usual line, as pass_line takes it.
  const std::size_t feed = 64 + static_cast<unsigned>(__builtin_ctz(feeds));  // feeds is not 0
  std::size_t count = feed;
  if (from[count - 1] == '\r') [[likely]]
    --count;
#pragma GCC unroll 6
  for (std::size_t at = 0; at < length; at += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(field + at), block[at / 16]);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(field + count), blanks);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(field + count + 16), blanks);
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
