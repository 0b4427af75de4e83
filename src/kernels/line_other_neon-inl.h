// The line pass in NEON for every line the usual pass leaves: shorter than
// 63 bytes, longer than 95, with control bytes among its first 64, or with
// fewer than 96 bytes pending.
#ifndef CORVANE_KERNELS_LINE_OTHER_NEON_INL_H_
#define CORVANE_KERNELS_LINE_OTHER_NEON_INL_H_

#include <arm_neon.h>

#include <bit>

#include "kernels/byte_bits_neon.h"
#include "kernels/line_pass.h"

namespace corvane::kernels::neon {

namespace other_line_detail {

inline constexpr std::size_t kBlocks = kPassBytes / 16;

// The bytes of `value` in six blocks as 96 bits: bit i for byte i.
inline ByteMarks marks_of(const uint8x16_t (&block)[kBlocks], uint8x16_t value) {
  const uint8x16_t weights = bit_weights();
  auto eq = [&](std::size_t i) { return vceqq_u8(block[i], value); };
  const uint64x2_t bits = join_gathered(gather_four(eq(0), eq(1), eq(2), eq(3), weights),
                                        gather_four(eq(4), eq(5), eq(4), eq(5), weights));
  return {vgetq_lane_u64(bits, 0), vgetq_lane_u64(bits, 1) & 0xFFFF'FFFF};
}

// The first line feed at or after byte 96 among the pending bytes (more
// than 96), or null.
inline const char* far_line_feed(const char* from, std::size_t pending) {
  const uint8x16_t feed = vdupq_n_u8('\n');
  auto feeds_at = [&](std::size_t at) {
    return nibbles(vceqq_u8(vld1q_u8(reinterpret_cast<const std::uint8_t*>(from + at)), feed));
  };
  std::size_t at = kPassBytes;
  for (; at + 16 <= pending; at += 16) {
    if (const std::uint64_t hits = feeds_at(at)) return from + at + std::countr_zero(hits) / 4;
  }
  if (at == pending) return nullptr;
  // The rest in the 16 pending bytes that end with them, those before `at`
  // shifted out.
  const std::size_t last = pending - 16;
  const std::uint64_t hits = feeds_at(last) >> (4 * (at - last));
  return hits != 0 ? from + at + std::countr_zero(hits) / 4 : nullptr;
}

}  // namespace other_line_detail

// pass_line for any line (see line_pass.h).
[[gnu::noinline]] inline bool pass_other_line(const char* from, std::size_t pending, char* field, std::size_t length,
                                              char mark, PassedLine* line) {
  using namespace other_line_detail;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(from);
  uint8x16_t block[kBlocks];
  for (std::size_t i = 0; i < kBlocks; ++i) block[i] = vld1q_u8(bytes + 16 * i);
  // Feeds past the pending bytes are none.
  const ByteMarks feeds = marks_below(marks_of(block, vdupq_n_u8('\n')), pending);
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
  auto* out = reinterpret_cast<std::uint8_t*>(field);
  for (std::size_t i = 0; i < kBlocks; ++i) vst1q_u8(out + 16 * i, block[i]);
  const uint8x16_t blanks = vdupq_n_u8(' ');
  for (std::size_t at = count; at < length; at += 16) vst1q_u8(out + at, blanks);
  *line = {feed, count,
           marks_below(marks_of(block, vdupq_n_u8(static_cast<std::uint8_t>(mark))), count < length ? count : length)};
  return true;
}

}  // namespace corvane::kernels::neon

#endif  // CORVANE_KERNELS_LINE_OTHER_NEON_INL_H_
