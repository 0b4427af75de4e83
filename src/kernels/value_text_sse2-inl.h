// A value field's text for the SSE2 set: one field alone fits a 64-bit word,
// and the word code is as short as SSE2's would be, so the set takes it for
// plain_digits and plain_number. The three fields of a pair go as two
// vectors, each field in a 64-bit lane: their bytes' kinds, the check of
// their order, the digits' weights and the divisions, all lanes at once.
#ifndef CORVANE_KERNELS_VALUE_TEXT_SSE2_INL_H_
#define CORVANE_KERNELS_VALUE_TEXT_SSE2_INL_H_

#include <emmintrin.h>

#include <cstddef>

#include "kernels/pair_reading_sse2-inl.h"
#include "kernels/value_text.h"
#include "kernels/value_text_portable-inl.h"

namespace corvane::kernels::sse2 {

using portable::plain_digits;
using portable::plain_number;

namespace value_detail {

// Each lane's field as what read_values needs of it: `good` all ones when
// the lane is plain; `digits` the digit values with the point taken out
// (those after it moved down a byte); `divisor` bytes that add up to the
// place of its divisor in kDivisors: 1 in each byte from the point on (none
// without one), 9 in the minus' byte.
struct Lanes {
  __m128i good;
  __m128i digits;
  __m128i divisor;
};

// `bytes`: per 64-bit lane, a field's 8 bytes that end with its last
// character; `kept` 0xFF in the field's bytes, 0 in the 2 or more before.
inline Lanes lanes(__m128i bytes, __m128i kept) {
  const __m128i ones = _mm_set1_epi64x(1);
  // A blank, and any byte before the field, as 0.
  const __m128i y = _mm_and_si128(_mm_xor_si128(bytes, _mm_set1_epi8(' ')), kept);
  const __m128i values = _mm_sub_epi8(y, _mm_set1_epi8('0' ^ ' '));
  const __m128i digit = pair_detail::within(values, _mm_set1_epi8(9));
  const __m128i point = _mm_cmpeq_epi8(y, _mm_set1_epi8('.' ^ ' '));
  const __m128i minus = _mm_cmpeq_epi8(y, _mm_set1_epi8('-' ^ ' '));
  const __m128i sign = _mm_or_si128(minus, _mm_cmpeq_epi8(y, _mm_set1_epi8('+' ^ ' ')));
  const __m128i number = _mm_or_si128(digit, point);
  // The number's bytes up to the last one: all ones, or none, below them.
  const __m128i ending = _mm_or_si128(number, _mm_sub_epi64(number, ones));
  // Nothing else but blanks, and a sign just before a digit; one point at most.
  const __m128i taken = _mm_or_si128(number, _mm_and_si128(sign, _mm_srli_epi64(digit, 8)));
  const __m128i point_bit = _mm_and_si128(point, _mm_set1_epi8(1));
  const __m128i below = _mm_sub_epi64(point_bit, ones);  // all ones without a point
  const __m128i bad = _mm_or_si128(_mm_andnot_si128(taken, y), _mm_and_si128(point_bit, below));
  const __m128i good = _mm_and_si128(ending, _mm_cmpeq_epi8(bad, _mm_setzero_si128()));
  const __m128i digits = _mm_and_si128(values, digit);
  return {good, _mm_or_si128(_mm_and_si128(digits, below), _mm_srli_epi64(_mm_andnot_si128(below, digits), 8)),
          _mm_or_si128(_mm_andnot_si128(below, _mm_set1_epi8(1)), _mm_and_si128(minus, _mm_set1_epi8(9)))};
}

// Each lane's digits (bytes 2-7, byte 7 the last) as two 32-bit parts: bytes
// 2-3 and bytes 4-7, each a whole number.
inline __m128i parts(__m128i digits) {
  alignas(16) static constexpr std::int16_t kEven[8] = {0, 10, 1000, 10, 0, 10, 1000, 10};
  alignas(16) static constexpr std::int16_t kOdd[8] = {0, 1, 100, 1, 0, 1, 100, 1};
  const __m128i even = _mm_and_si128(digits, _mm_set1_epi16(0x00FF));
  const __m128i odd = _mm_srli_epi16(digits, 8);
  return _mm_add_epi32(_mm_madd_epi16(even, _mm_load_si128(reinterpret_cast<const __m128i*>(kEven))),
                       _mm_madd_epi16(odd, _mm_load_si128(reinterpret_cast<const __m128i*>(kOdd))));
}

// What a field's digits are divided by, by the count of its bytes from the
// point on: 10 without a point (one implied decimal), 10^count with one,
// since the digits after the point stand a byte lower, as if a 0 followed.
// Negated, 9 places on, after a minus: the quotient is the value's negation,
// -0.0 for a zero.
alignas(16) inline constexpr double kDivisors[18] = {1e1,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                                     -1e1, -1e1, -1e2, -1e3, -1e4, -1e5, -1e6, -1e7, -1e8};

}  // namespace value_detail

inline bool read_values(ValueText field2, ValueText field9, ValueText field8, DayValues* values) {
  using namespace value_detail;
  using pair_detail::kFieldBytes;
  using pair_detail::low_word;
  using pair_detail::with_high_word;
  static_assert(offsetof(DayValues, primary_field9) == offsetof(DayValues, secondary_field2) + 8);
  // Each load takes the byte at `end` too, which is then shifted out.
  const __m128i bytes29 = _mm_slli_epi64(with_high_word(low_word(field2.end - 7), field9.end - 7), 8);
  const __m128i bytes8 = _mm_slli_epi64(low_word(field8.end - 7), 8);
  const Lanes a = lanes(bytes29, with_high_word(low_word(kFieldBytes + field2.n), kFieldBytes + field9.n));
  const Lanes b = lanes(bytes8, low_word(kFieldBytes + field8.n));
  if (_mm_movemask_epi8(_mm_and_si128(a.good, b.good)) != 0xFFFF) return false;
  // The whole numbers: bytes 2-3 times 10^4 and bytes 4-7, in 16-bit lanes.
  const __m128i whole =
      _mm_madd_epi16(_mm_packs_epi32(parts(a.digits), parts(b.digits)), _mm_set1_epi32(10000 | (1 << 16)));
  const __m128i counts29 = _mm_sad_epu8(a.divisor, _mm_setzero_si128());
  const __m128i count8 = _mm_sad_epu8(b.divisor, _mm_setzero_si128());
  const __m128d divisors29 = _mm_loadh_pd(_mm_load_sd(kDivisors + _mm_cvtsi128_si64(counts29)),
                                          kDivisors + _mm_extract_epi16(counts29, 4));
  const __m128d value29 = _mm_div_pd(_mm_cvtepi32_pd(whole), divisors29);
  const __m128d value8 = _mm_div_sd(_mm_cvtepi32_pd(_mm_unpackhi_epi64(whole, whole)),
                                    _mm_load_sd(kDivisors + _mm_cvtsi128_si64(count8)));
  _mm_storeu_pd(&values->secondary_field2, value29);
  _mm_store_sd(&values->primary_field8, value8);
  return true;
}

}  // namespace corvane::kernels::sse2

#endif  // CORVANE_KERNELS_VALUE_TEXT_SSE2_INL_H_
