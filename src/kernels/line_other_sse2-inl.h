// The line pass in SSE2 for every line the usual pass leaves: shorter than
// 63 bytes, longer than 95, with control bytes among its first 64, or with
// fewer than 96 bytes pending.
#ifndef CORVANE_KERNELS_LINE_OTHER_SSE2_INL_H_
#define CORVANE_KERNELS_LINE_OTHER_SSE2_INL_H_

#include <emmintrin.h>

#include <bit>

#include "kernels/line_pass.h"

namespace corvane::kernels::sse2 {

namespace other_line_detail {

// The bytes of `value` in six blocks as 96 bits: bit i for byte i.
inline ByteMarks marks_of(const __m128i (&block)[kPassBytes / 16], __m128i value) {
  auto bits = [&](std::size_t i) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block[i], value))));
  };
  return {bits(0) | bits(1) << 16 | bits(2) << 32 | bits(3) << 48, bits(4) | bits(5) << 16};
}

// The first line feed at or after byte 96 among the pending bytes (more
// than 96), or null.
inline const char* far_line_feed(const char* from, std::size_t pending) {
  const __m128i feed = _mm_set1_epi8('\n');
  std::size_t at = kPassBytes;
  for (; at + 16 <= pending; at += 16) {
    const unsigned hits = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at)), feed)));
    if (hits != 0) return from + at + static_cast<unsigned>(std::countr_zero(hits));
  }
  if (at == pending) return nullptr;
  // The rest in the 16 pending bytes that end with them (no call: the
  // blocks stay in registers), those before `at` shifted out.
  const std::size_t last = pending - 16;
  const unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(
                            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + last)), feed))) >>
                        (at - last);
  return hits != 0 ? from + at + static_cast<unsigned>(std::countr_zero(hits)) : nullptr;
}

}  // namespace other_line_detail

// pass_line for any line (see line_pass.h).
[[gnu::noinline]] inline bool pass_other_line(const char* from, std::size_t pending, char* field, std::size_t length,
                                              char mark, PassedLine* line) {
  using namespace other_line_detail;
  __m128i block[kPassBytes / 16];
  for (std::size_t i = 0; i < kPassBytes / 16; ++i)
    block[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * i));
  // Feeds past the pending bytes are none.
  const ByteMarks feeds = marks_below(marks_of(block, _mm_set1_epi8('\n')), pending);
  std::size_t feed;
  if ((feeds.low | feeds.high) != 0) {
    feed = feeds.low != 0 ? static_cast<std::size_t>(std::countr_zero(feeds.low))
                          : 64 + static_cast<std::size_t>(std::countr_zero(feeds.high));
  } else {
    // A line longer than the pass, whose line feed is pending: the field is its first bytes.
    const char* end = pending > kPassBytes ? far_line_feed(from, pending) : nullptr;
    if (end == nullptr) return false;
    feed = static_cast<std::size_t>(end - from);
  }
  const std::size_t count = feed - (feed != 0 && from[feed - 1] == '\r');
  if (count == 1 && from[0] == '\x1a') return false;
  // Whole blocks, then blanks from the line's end to the field's.
  static_assert(kPaddedFieldRoom >= kPassBytes + 16);
  for (std::size_t i = 0; i < kPassBytes / 16; ++i)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(field + 16 * i), block[i]);
  const __m128i blanks = _mm_set1_epi8(' ');
  for (std::size_t at = count; at < length; at += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(field + at), blanks);
  *line = {feed, count, marks_below(marks_of(block, _mm_set1_epi8(mark)), count < length ? count : length)};
  return true;
}

}  // namespace corvane::kernels::sse2

#endif  // CORVANE_KERNELS_LINE_OTHER_SSE2_INL_H_
