// The line pass in NEON: sixteen bytes a step, the six blocks loaded in two
// steps and their marks gathered in pairwise sums.
#ifndef CORVANE_KERNELS_LINE_PASS_NEON_INL_H_
#define CORVANE_KERNELS_LINE_PASS_NEON_INL_H_

#include <arm_neon.h>

#include <bit>

#include "kernels/byte_bits_neon.h"
#include "kernels/line_other_neon-inl.h"
#include "kernels/line_pass.h"

namespace corvane::kernels::neon {

// Inlined into its caller in every build, so that the field's length and
// the marks the caller keeps are known there.
[[gnu::always_inline]] inline bool pass_line(const char* from, std::size_t pending, char* field, std::size_t length,
                                             char mark, PassedLine* line) {
  // Stores reach no further than byte 96 + 32 of the field: whole blocks up
  // to its length, and blanks over the 32 bytes from the line's end.
  static_assert(kPaddedFieldRoom >= kPassBytes + 32);
  if ((length >= kPassBytes) | (pending < kPassBytes)) [[unlikely]]
    return pass_other_line(from, pending, field, length, mark, line);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(from);
  const uint8x16x4_t first = vld1q_u8_x4(bytes);
  const uint8x16x2_t last = vld1q_u8_x2(bytes + 64);
  const uint8x16_t block[6] = {first.val[0], first.val[1], first.val[2], first.val[3], last.val[0], last.val[1]};
  // The usual line: 96 bytes pending, none of the first 64 of the line
  // feed's value or below (their smallest byte shows it), and a line feed
  // in the next 32. It holds 63 bytes or more (without a CR), so blanks over
  // the 32 bytes from its end reach past the field.
  const uint8x16_t least = vminq_u8(vminq_u8(block[0], block[1]), vminq_u8(block[2], block[3]));
  if (vminvq_u8(least) <= '\n') [[unlikely]]
    return pass_other_line(from, pending, field, length, mark, line);
  // The marks of the 96 bytes and the line feeds of the last 32, as 128
  // bits: the marks of bytes 0-63, of 64-95, then the feeds.
  const uint8x16_t weights = bit_weights();
  const uint8x16_t marks = vdupq_n_u8(static_cast<std::uint8_t>(mark));
  const uint8x16_t feed_bytes = vdupq_n_u8('\n');
  const uint64x2_t bits = join_gathered(
      gather_four(vceqq_u8(block[0], marks), vceqq_u8(block[1], marks), vceqq_u8(block[2], marks),
                  vceqq_u8(block[3], marks), weights),
      gather_four(vceqq_u8(block[4], marks), vceqq_u8(block[5], marks), vceqq_u8(block[4], feed_bytes),
                  vceqq_u8(block[5], feed_bytes), weights));
  const std::uint64_t high = vgetq_lane_u64(bits, 1);
  const auto feeds = static_cast<std::uint32_t>(high >> 32);
  if (feeds == 0) [[unlikely]]
    return pass_other_line(from, pending, field, length, mark, line);
  const std::size_t feed = 64 + static_cast<std::size_t>(std::countr_zero(feeds));
  std::size_t count = feed;
  if (from[count - 1] == '\r') [[likely]]
    --count;
  auto* out = reinterpret_cast<std::uint8_t*>(field);
#pragma GCC unroll 6
  for (std::size_t at = 0; at < length; at += 16) vst1q_u8(out + at, block[at / 16]);
  const uint8x16_t blanks = vdupq_n_u8(' ');
  vst1q_u8(out + count, blanks);
  vst1q_u8(out + count + 16, blanks);
  // A mark (never a CR) stands below the line's end exactly when it stands
  // below the line feed.
  const ByteMarks found = {vgetq_lane_u64(bits, 0), high & (feeds - 1)};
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
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(field);
  const uint8x16_t wanted = vdupq_n_u8(static_cast<std::uint8_t>(mark));
  const uint8x16_t weights = bit_weights();
  auto put = [](std::uint64_t bits, std::size_t at, ByteMarks& marks) {
    if (at < 64) {
      marks.low |= bits << at;
      if (at > 48) marks.high |= bits >> (64 - at);
    } else {
      marks.high |= bits << (at - 64);
    }
  };
  ByteMarks found = {0, 0};
  std::size_t at = 0;
  for (; at + 16 <= length; at += 16) put(block_bits(vceqq_u8(vld1q_u8(bytes + at), wanted), weights), at, found);
  // The last block ends with the field; the bits it shares with the one
  // before it are the same.
  if (at != length) put(block_bits(vceqq_u8(vld1q_u8(bytes + length - 16), wanted), weights), length - 16, found);
  return found;
}

// pass_line itself: this set has no other way for lines of other lengths.
[[gnu::always_inline]] inline bool pass_line_any_length(const char* from, std::size_t pending, char* field,
                                                        std::size_t length, char mark, PassedLine* line) {
  return pass_line(from, pending, field, length, mark, line);
}

}  // namespace corvane::kernels::neon

#endif  // CORVANE_KERNELS_LINE_PASS_NEON_INL_H_
