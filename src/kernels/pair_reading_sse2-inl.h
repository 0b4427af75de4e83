// The usual pair's reading in SSE2: both lines' time columns as one vector,
// the value fields two at a time.
#ifndef CORVANE_KERNELS_PAIR_READING_SSE2_INL_H_
#define CORVANE_KERNELS_PAIR_READING_SSE2_INL_H_

#include <emmintrin.h>

#include <cstddef>

#include "kernels/pair_reading.h"
#include "kernels/words.h"

namespace corvane::kernels::sse2 {

namespace pair_detail {

// 8 bytes from `at` in the low half, the high half 0.
inline __m128i low_word(const void* at) { return _mm_loadl_epi64(static_cast<const __m128i*>(at)); }

// `low` with 8 bytes from `at` in its high half.
inline __m128i with_high_word(__m128i low, const void* at) {
  return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(low), static_cast<const double*>(at)));
}

// 0xFF in each byte of `bytes` no greater than the same byte of `limits`.
inline __m128i within(__m128i bytes, __m128i limits) { return _mm_cmpeq_epi8(_mm_min_epu8(bytes, limits), bytes); }

// The divisors of the pair's numbers, each in both lanes. Read through a
// pointer the compiler does not follow, so that each is one operand in
// memory: a pair of equal constants it builds from one lane, in two steps.
struct alignas(16) Divisors {
  double tenths[2] = {10.0, 10.0};
  double minutes_a_day[2] = {1440.0, 1440.0};
  double milliseconds_a_day[2] = {86400000.0, 86400000.0};
};
inline constexpr Divisors kDivisors;
inline const Divisors* divisors() {
  const Divisors* at = &kDivisors;
  asm("" : "+r"(at));
  return at;
}

// Both lines' first eight bytes less '0', the first line low.
inline __m128i time_bytes(const char* first, const char* second) {
  return _mm_sub_epi8(_mm_unpacklo_epi64(low_word(first), low_word(second)), _mm_set1_epi8('0'));
}

// Whether columns 1-7 of both lines are digits (column 8 anything).
inline bool time_digits(__m128i bytes) {
  const __m128i limits = _mm_setr_epi8(9, 9, 9, 9, 9, 9, 9, -1, 9, 9, 9, 9, 9, 9, 9, -1);
  return _mm_movemask_epi8(within(bytes, limits)) == 0xFFFF;
}

// The time columns weighted in pairs, per line: the minute offset, then the
// milliseconds in three parts (column 8 weighs nothing). `front` holds both
// offsets, then both first parts; `millis` both millisecond counts.
struct Weighted {
  __m128i front;
  __m128i millis;
};
inline Weighted weighted(__m128i digits) {
  const __m128i weights = _mm_setr_epi16(10, 1, 10000, 1000, 100, 10, 1, 0);
  const __m128i zero = _mm_setzero_si128();
  const __m128i parts1 = _mm_madd_epi16(_mm_unpacklo_epi8(digits, zero), weights);
  const __m128i parts2 = _mm_madd_epi16(_mm_unpackhi_epi8(digits, zero), weights);
  const __m128i front = _mm_unpacklo_epi32(parts1, parts2);
  const __m128i back = _mm_unpackhi_epi32(parts1, parts2);  // the second parts, then the third
  return {front, _mm_add_epi32(back, _mm_shuffle_epi32(_mm_add_epi32(back, front), 0xEE))};
}

// The field of `f` in the low word, as the field's 8 bytes that end with its
// last character, the bytes before it cleared: a digit becomes 0-9, the
// point 0, anything else more than 9 (see value_field_word). One field alone
// is field 8, whose comma stands at byte 13 or later: a plain load. For two,
// each load takes the comma too, which is then shifted out: their commas
// stand at byte 7 or later.
inline __m128i value_bytes(ValueEnd f) { return low_word(f.line + f.comma - 8); }
inline __m128i value_bytes(ValueEnd low, ValueEnd high) {
  return _mm_slli_epi64(with_high_word(low_word(low.line + low.comma - 7), high.line + high.comma - 7), 8);
}
// 8 - n zeros, then n bytes of 0xFF.
inline constexpr unsigned char kFieldBytes[14] = {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
inline __m128i kept(std::size_t n1, std::size_t n2) {
  return with_high_word(low_word(kFieldBytes + n1), kFieldBytes + n2);
}
inline __m128i as_digits(__m128i bytes, __m128i kept) {
  return _mm_and_si128(_mm_xor_si128(bytes, _mm_set1_epi64x(0x302E'3030'3030'3030)), kept);
}

// The whole numbers of both words' digits (bytes 2-5 before the point, byte
// 7 after it), made from the bytes at even and odd places as 16-bit lanes,
// over ten: one rounded division each, as the general reader makes it.
inline __m128d tenths(__m128i words, const Divisors* d) {
  alignas(16) static constexpr std::int16_t kEven[8] = {0, 10000, 100, 0, 0, 10000, 100, 0};
  alignas(16) static constexpr std::int16_t kOdd[8] = {0, 1000, 10, 1, 0, 1000, 10, 1};
  const __m128i even = _mm_and_si128(words, _mm_set1_epi16(0x00FF));
  const __m128i odd = _mm_srli_epi16(words, 8);
  __m128i sums = _mm_add_epi32(_mm_madd_epi16(even, _mm_load_si128(reinterpret_cast<const __m128i*>(kEven))),
                               _mm_madd_epi16(odd, _mm_load_si128(reinterpret_cast<const __m128i*>(kOdd))));
  sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, 0xB1));
  return _mm_div_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(sums, 0x08)), _mm_load_pd(d->tenths));
}

// tenths of the low word alone: each byte twice, as a 16-bit lane, is 257
// times the digit; the weighted sum over 2570 gives the same quotient.
inline double tenth(__m128i bytes) {
  alignas(16) static constexpr std::int16_t kWeights[8] = {0, 0, 10000, 1000, 100, 10, 0, 1};
  const __m128i weights = _mm_load_si128(reinterpret_cast<const __m128i*>(kWeights));
  __m128i sums = _mm_madd_epi16(_mm_unpacklo_epi8(bytes, bytes), weights);
  sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, 0x4E));
  sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, 0xB1));
  return _mm_cvtsd_f64(_mm_cvtepi32_pd(sums)) / 2570.0;
}

}  // namespace pair_detail

inline PairTimes pair_times(const char* first, const char* second) {
  const __m128i bytes = pair_detail::time_bytes(first, second);
  if (!pair_detail::time_digits(bytes)) return {{}, {}, false};
  const pair_detail::Weighted w = pair_detail::weighted(bytes);
  const auto offsets = static_cast<std::uint64_t>(_mm_cvtsi128_si64(w.front));
  const auto counts = static_cast<std::uint64_t>(_mm_cvtsi128_si64(w.millis));
  auto low = [](std::uint64_t two) { return static_cast<std::int32_t>(two & 0xFFFF'FFFF); };
  return {{low(offsets), low(counts)}, {low(offsets >> 32), low(counts >> 32)}, true};
}

[[gnu::always_inline]] inline PairShape read_pair(const char* primary, const char* secondary, const HourStamps& hour,
                                                  ValueEnd field2, ValueEnd field9, ValueEnd field8,
                                                  DayValues* values) {
  using namespace pair_detail;
  static_assert(offsetof(HourStamps, secondary_minute) == offsetof(HourStamps, primary_minute) + 4);
  static_assert(offsetof(HourStamps, primary_minute) % 16 == 0 && sizeof(HourStamps) == 32);
  const Divisors* const d = divisors();
  const __m128i times = time_bytes(primary, secondary);
  const __m128i values29 = as_digits(value_bytes(field2, field9), kept(field2.n, field9.n));
  const __m128i value8 = as_digits(value_bytes(field8), low_word(kFieldBytes + field8.n));
  // Columns 1-7 digits (column 8 anything); in the fields digits but for a
  // point before the last (byte 6 of each word 0), the three words checked
  // as one by their larger bytes.
  const __m128i time_limits = _mm_setr_epi8(9, 9, 9, 9, 9, 9, 9, -1, 9, 9, 9, 9, 9, 9, 9, -1);
  const __m128i value_limits = _mm_set1_epi64x(0x0900'0909'0909'0909);
  const __m128i time_digits = within(times, time_limits);
  const __m128i usual = _mm_and_si128(time_digits, within(_mm_max_epu8(values29, value8), value_limits));
  PairShape shape = PairShape::usual;
  if (_mm_movemask_epi8(usual) == 0xFFFF) [[likely]] {
    _mm_storeu_pd(&values->secondary_field2, tenths(values29, d));
    values->primary_field8 = tenth(value8);
  } else {
    if (_mm_movemask_epi8(time_digits) != 0xFFFF) return PairShape::other_times;
    shape = PairShape::other_values;
  }
  const Weighted w = weighted(times);
  const __m128i minutes =
      _mm_add_epi32(w.front, _mm_load_si128(reinterpret_cast<const __m128i*>(&hour.primary_minute)));
  const __m128d start = _mm_loadu_pd(&hour.primary_start);
  _mm_storeu_pd(&values->primary_stamp,
                _mm_add_pd(_mm_add_pd(start, _mm_div_pd(_mm_cvtepi32_pd(minutes), _mm_load_pd(d->minutes_a_day))),
                           _mm_div_pd(_mm_cvtepi32_pd(w.millis), _mm_load_pd(d->milliseconds_a_day))));
  return shape;
}

}  // namespace corvane::kernels::sse2

#endif  // CORVANE_KERNELS_PAIR_READING_SSE2_INL_H_
