// A NEON compare as bits, one a byte. NEON has no byte mask of a vector:
// each compare's 0xFF bytes keep their bit within their half (1 to 128), and
// pairwise sums gather the halves into bytes, eight bits each.
#ifndef CORVANE_KERNELS_BYTE_BITS_NEON_H_
#define CORVANE_KERNELS_BYTE_BITS_NEON_H_

#include <arm_neon.h>

#include <cstdint>

namespace corvane::kernels::neon {

// 1, 2, 4 ... 128 in each half.
inline uint8x16_t bit_weights() { return vreinterpretq_u8_u64(vdupq_n_u64(0x8040'2010'0804'0201ULL)); }

// Four blocks' compares as four bytes each, block k in bytes 4k to 4k + 3;
// those bytes' pairwise sums are the blocks' bits.
inline uint8x16_t gather_four(uint8x16_t a, uint8x16_t b, uint8x16_t c, uint8x16_t d, uint8x16_t weights) {
  const uint8x16_t ab = vpaddq_u8(vandq_u8(a, weights), vandq_u8(b, weights));
  const uint8x16_t cd = vpaddq_u8(vandq_u8(c, weights), vandq_u8(d, weights));
  return vpaddq_u8(ab, cd);
}

// Eight blocks' compares, gathered four by four, as 128 bits: block k's
// byte i is bit 16k + i, the first four blocks in the low 64.
inline uint64x2_t join_gathered(uint8x16_t first, uint8x16_t second) {
  return vreinterpretq_u64_u8(vpaddq_u8(first, second));
}

// One block's compare as sixteen bits.
inline std::uint64_t block_bits(uint8x16_t compare, uint8x16_t weights) {
  uint8x16_t x = vandq_u8(compare, weights);
  x = vpaddq_u8(x, x);
  x = vpaddq_u8(x, x);
  x = vpaddq_u8(x, x);
  return vgetq_lane_u16(vreinterpretq_u16_u8(x), 0);
}

// A compare's bytes as four bits each, byte i in bits 4i to 4i + 3: the
// first 0xFF byte's place is the count of trailing zeros over four.
inline std::uint64_t nibbles(uint8x16_t compare) {
  return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(compare), 4)), 0);
}

}  // namespace corvane::kernels::neon

#endif  // CORVANE_KERNELS_BYTE_BITS_NEON_H_
