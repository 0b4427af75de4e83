// The usual pair's reading in NEON: the time columns as the portable set
// reads them, the three value fields as vectors, fields 2 and 9 side by side.
#ifndef CORVANE_KERNELS_PAIR_READING_NEON_INL_H_
#define CORVANE_KERNELS_PAIR_READING_NEON_INL_H_

#include <arm_neon.h>

#include <cstddef>

#include "kernels/pair_reading.h"
#include "kernels/pair_reading_portable-inl.h"

namespace corvane::kernels::neon {

using portable::pair_times;

namespace pair_detail {

// 8 - n zeros, then n bytes of 0xFF.
inline constexpr std::uint8_t kFieldBytes[14] = {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The field's 8 bytes that end with its last character, the bytes before it
// cleared: a digit becomes 0-9, the point 0, anything else more than 9. The
// load takes the comma too, which is shifted out: it stands at byte 7 or later.
inline uint8x8_t value_word(ValueEnd f) {
  const uint8x8_t loaded = vld1_u8(reinterpret_cast<const std::uint8_t*>(f.line + f.comma - 7));
  const uint8x8_t bytes = vreinterpret_u8_u64(vshl_n_u64(vreinterpret_u64_u8(loaded), 8));
  return vand_u8(veor_u8(bytes, vcreate_u8(0x302E'3030'3030'3030ULL)), vld1_u8(kFieldBytes + f.n));
}

// Each byte's weight within its pair of digits: bytes 2-3 and 4-5 are two
// digits each, byte 7 the digit after the point (bytes 0, 1 and 6 are 0).
inline constexpr std::uint64_t kPairWeights = 0x0100'010A'010A'0000ULL;

// A word's bytes as 16-bit lanes: 0, the digits 2-3, the digits 4-5, and the
// digit after the point, each at most 99.
inline uint16x4_t pairs_of(uint8x8_t word) { return vpaddl_u8(vmul_u8(word, vcreate_u8(kPairWeights))); }
inline uint16x8_t pairs_of(uint8x16_t words) {
  return vpaddlq_u8(vmulq_u8(words, vreinterpretq_u8_u64(vdupq_n_u64(kPairWeights))));
}

// The pairs' weights in the whole number of tenths.
inline uint16x4_t tenth_weights() { return vcreate_u16(0x0001'000A'03E8'0000ULL); }

}  // namespace pair_detail

[[gnu::always_inline]] inline PairShape read_pair(const char* primary, const char* secondary, const HourStamps& hour,
                                                  ValueEnd field2, ValueEnd field9, ValueEnd field8,
                                                  DayValues* values) {
  using namespace pair_detail;
  const PairTimes t = pair_times(primary, secondary);
  if (!t.digits) return PairShape::other_times;
  const float64x2_t minutes = {static_cast<double>(hour.primary_minute + t.first.minute_offset),
                               static_cast<double>(hour.secondary_minute + t.second.minute_offset)};
  const float64x2_t millis = {static_cast<double>(t.first.milliseconds), static_cast<double>(t.second.milliseconds)};
  const float64x2_t start = vld1q_f64(&hour.primary_start);
  vst1q_f64(&values->primary_stamp, vaddq_f64(vaddq_f64(start, vdivq_f64(minutes, vdupq_n_f64(1440.0))),
                                              vdivq_f64(millis, vdupq_n_f64(86400000.0))));
  // Digits but for a point before the last (byte 6 of each word 0), the
  // three words checked as one by their larger bytes.
  const uint8x16_t words29 = vcombine_u8(value_word(field2), value_word(field9));
  const uint8x8_t word8 = value_word(field8);
  const uint8x16_t limits = vreinterpretq_u8_u64(vdupq_n_u64(0x0900'0909'0909'0909ULL));
  if (vminvq_u8(vcleq_u8(vmaxq_u8(words29, vcombine_u8(word8, word8)), limits)) == 0) [[unlikely]]
    return PairShape::other_values;
  // The whole numbers of tenths, over ten: one rounded division each, as the
  // general reader makes it.
  const uint16x8_t pairs29 = pairs_of(words29);
  const uint32x4_t sums = vpaddq_u32(vmull_u16(vget_low_u16(pairs29), tenth_weights()),
                                     vmull_u16(vget_high_u16(pairs29), tenth_weights()));
  const uint32x2_t tenths29 = vget_low_u32(vpaddq_u32(sums, sums));
  vst1q_f64(&values->secondary_field2, vdivq_f64(vcvtq_f64_u64(vmovl_u32(tenths29)), vdupq_n_f64(10.0)));
  const std::uint32_t tenths8 = vaddvq_u32(vmull_u16(pairs_of(word8), tenth_weights()));
  values->primary_field8 = static_cast<double>(tenths8) / 10.0;
  return PairShape::usual;
}

}  // namespace corvane::kernels::neon

#endif  // CORVANE_KERNELS_PAIR_READING_NEON_INL_H_
