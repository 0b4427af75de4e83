// The line pass in SSE2 for every line the usual pass leaves: shorter than
// 63 bytes, longer than 95, with control bytes among its first 64, or with
// fewer than 96 bytes pending. Short lines and long ones each have a way of
// their own.
#ifndef CORVANE_KERNELS_LINE_OTHER_SSE2_INL_H_
#define CORVANE_KERNELS_LINE_OTHER_SSE2_INL_H_

#include <emmintrin.h>

#include <bit>

#include "kernels/bit_place.h"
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

// The bytes of `value` in four blocks as 64 bits.
inline std::uint64_t marks_of_four(__m128i b0, __m128i b1, __m128i b2, __m128i b3, __m128i value) {
  auto bits = [&](__m128i block) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, value))));
  };
  return bits(b0) | bits(b1) << 16 | bits(b2) << 32 | bits(b3) << 48;
}

// The first line feed at or after byte `at` (96 or more) among the pending
// bytes (more than `at`), or null.
inline const char* far_line_feed(const char* from, std::size_t pending, std::size_t at = kPassBytes) {
  const __m128i feed = _mm_set1_epi8('\n');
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

// far_line_feed from byte 96, 32 bytes a step while they are pending.
inline const char* long_line_feed(const char* from, std::size_t pending) {
  const __m128i feed = _mm_set1_epi8('\n');
  std::size_t at = kPassBytes;
  for (; at + 32 <= pending; at += 32) {
    const __m128i first = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at)), feed);
    const __m128i second = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at + 16)), feed);
    if (_mm_movemask_epi8(_mm_or_si128(first, second)) != 0) {
      const unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(first)) |
                            static_cast<unsigned>(_mm_movemask_epi8(second)) << 16;
      return from + at + static_cast<unsigned>(std::countr_zero(hits));
    }
  }
  return at < pending ? far_line_feed(from, pending, at) : nullptr;
}

}  // namespace other_line_detail

// pass_line for any line (see line_pass.h).
[[gnu::noinline]] inline bool pass_other_line(const char* from, std::size_t pending, char* field, std::size_t length,
                                              char mark, PassedLine* line) {
  using namespace other_line_detail;
  const __m128i feed_bytes = _mm_set1_epi8('\n');
  const __m128i blanks = _mm_set1_epi8(' ');
  // A short line, its line feed in the first 64 bytes: four blocks, and
  // blanks from its end without a loop (they reach byte 127 at most).
  const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
  const __m128i b2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 32));
  const __m128i b3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 48));
  std::uint64_t near = marks_of_four(b0, b1, b2, b3, feed_bytes);
  if (pending < 64) near &= (std::uint64_t{1} << pending) - 1;
  if (near != 0) [[likely]] {
    const std::size_t feed = lowest_bit(near);
    const std::size_t count = feed - (feed != 0 && from[feed - 1] == '\r');
    if (count == 1 && from[0] == '\x1a') return false;
    static_assert(kPaddedFieldRoom >= 64 + 64 && kPassBytes <= 64 + 32);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(field), b0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(field + 16), b1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(field + 32), b2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(field + 48), b3);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(field + 64), blanks);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(field + 80), blanks);
    for (std::size_t at = 0; at < 64; at += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(field + count + at), blanks);
    const std::uint64_t found = marks_of_four(b0, b1, b2, b3, _mm_set1_epi8(mark));
    const std::size_t kept = count < length ? count : length;  // below 64
    *line = {feed, count, {found & ((std::uint64_t{1} << kept) - 1), 0}};
    return true;
  }
  __m128i block[kPassBytes / 16];
  for (std::size_t i = 0; i < kPassBytes / 16; ++i)
    block[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * i));
  auto bits = [&](std::size_t i, __m128i value) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block[i], value))));
  };
  // Feeds past the pending bytes are none.
  const ByteMarks feeds = marks_below({0, bits(4, feed_bytes) | bits(5, feed_bytes) << 16}, pending);
  std::size_t feed;
  if (feeds.high != 0) {
    feed = 64 + static_cast<std::size_t>(std::countr_zero(feeds.high));
  } else {
    // A line longer than the pass, whose line feed is pending: the field is its first bytes.
    const char* end = pending > kPassBytes ? far_line_feed(from, pending) : nullptr;
    if (end == nullptr) return false;
    feed = static_cast<std::size_t>(end - from);
  }
  // 63 bytes or more: no Ctrl-Z alone.
  const std::size_t count = feed - (from[feed - 1] == '\r');
  // Whole blocks, then blanks from the line's end to the field's.
  static_assert(kPaddedFieldRoom >= kPassBytes + 16);
  for (std::size_t i = 0; i < kPassBytes / 16; ++i)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(field + 16 * i), block[i]);
  for (std::size_t at = count; at < length; at += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(field + at), blanks);
  *line = {feed, count, marks_below(marks_of(block, _mm_set1_epi8(mark)), count < length ? count : length)};
  return true;
}

// pass_line for a line whose first 96 bytes are pending and hold no line
// feed, none of the first 64 of its value or below: its first 96 bytes are
// the field's (it holds 95 bytes or more), and its line feed comes after them.
[[gnu::noinline]] inline bool pass_long_line(const char* from, std::size_t pending, char* field, std::size_t length,
                                             char mark, PassedLine* line) {
  using namespace other_line_detail;
  const char* end = long_line_feed(from, pending);
  if (end == nullptr) return false;
  const auto feed = static_cast<std::size_t>(end - from);
  __m128i block[kPassBytes / 16];
  for (std::size_t i = 0; i < kPassBytes / 16; ++i) {
    block[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(field + 16 * i), block[i]);
  }
  *line = {feed, feed - (from[feed - 1] == '\r'), marks_below(marks_of(block, _mm_set1_epi8(mark)), length)};
  return true;
}

}  // namespace corvane::kernels::sse2

#endif  // CORVANE_KERNELS_LINE_OTHER_SSE2_INL_H_
