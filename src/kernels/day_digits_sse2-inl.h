// The day line's digits in SSE2: a time stamp and a value in each of two
// vectors, the fifth value beside them.
#ifndef CORVANE_KERNELS_DAY_DIGITS_SSE2_INL_H_
#define CORVANE_KERNELS_DAY_DIGITS_SSE2_INL_H_

#include <emmintrin.h>

#include <cstddef>

#include "fields/fixed_shapes.h"
#include "kernels/day_digits.h"

namespace corvane::kernels::sse2 {

namespace day_detail {

// signed_units for two values at once: lane k of `units` (k = 0, 1) rounded
// as nearest_int rounds. `rest_squared` tells which lanes may be on a half:
// the rest after rounding lies within 1/2, so its square is at most 1/4, and
// is 1/4 for a half (and for a rest a few ulps short of one, which costs only
// the way round).
struct UnitsPair {
  __m128i units;  // lanes 2 and 3 zero
  __m128d rest_squared;
};

// Both lanes of a constant in one load.
struct alignas(16) DoublePair {
  double lane[2];
  __m128d load() const { return _mm_load_pd(lane); }
};

template <int kDecimals0, int kDecimals1>
inline constexpr DoublePair kScalePair = {{static_cast<double>(fixed::kPowersOfTen[kDecimals0]),
                                           static_cast<double>(fixed::kPowersOfTen[kDecimals1])}};
inline constexpr DoublePair kQuarterPair = {{0.25, 0.25}};

// Lane 0 with kDecimals0 decimals, lane 1 with kDecimals1.
template <int kDecimals0, int kDecimals1>
inline UnitsPair units_pair(__m128d x) {
  const __m128d y = _mm_mul_pd(x, kScalePair<kDecimals0, kDecimals1>.load());
  const __m128i units = _mm_cvtpd_epi32(y);                   // INT32_MIN beyond the int32 range
  const __m128d rest = _mm_sub_pd(y, _mm_cvtepi32_pd(units));  // exact while |y| < 2^30
  return {units, _mm_mul_pd(rest, rest)};
}

// units_pair for one value, in lane 0 of `rest_squared` only.
struct UnitsOne {
  std::int32_t units;
  __m128d rest_squared;
};

template <int kDecimals>
inline UnitsOne units_one(double x) {
  const __m128d y = _mm_mul_sd(_mm_set_sd(x), _mm_set_sd(static_cast<double>(fixed::kPowersOfTen[kDecimals])));
  const std::int32_t units = _mm_cvtsd_si32(y);
  const __m128d rest = _mm_sub_sd(y, _mm_cvtsi32_sd(y, units));
  return {units, _mm_mul_sd(rest, rest)};
}

// All ones in each lane where every rest squared is below 1/4: both lanes of
// a and b, lane 0 of c. A lane whose product is not a number or beyond the
// int32 range may show either: its units, INT32_MIN, fail any range test.
inline __m128d off_half(__m128d a, __m128d b, __m128d c) {
  return _mm_cmplt_pd(_mm_max_sd(_mm_max_pd(a, b), c), kQuarterPair.load());
}

// The five units as signed_units rounds each, for a line with a product
// that units_pair or units_one left open (on a half, or a rest so near one
// that its square rounds to 1/4, or beyond the int32 range). Out of line:
// few lines have one.
[[gnu::noinline]] inline void units_one_by_one(const DayValues& v, DayUnits* u) {
  constexpr int kT = kTimeColumn.decimals;
  constexpr int kV = kValueColumn.decimals;
  u->units[0] = fixed::signed_units<kT>(v.primary_stamp);
  u->units[1] = fixed::signed_units<kT>(v.secondary_stamp);
  u->units[2] = fixed::signed_units<kV>(v.secondary_field2);
  u->units[3] = fixed::signed_units<kV>(v.primary_field9);
  u->units[4] = fixed::signed_units<kV>(v.primary_field8);
}

}  // namespace day_detail

[[gnu::always_inline]] inline DayTexts day_units(const DayValues& v, DayUnits* u) {
  using namespace day_detail;
  using fixed::kAbove;
  using fixed::kBelow;
  constexpr DayColumn kT = kTimeColumn;
  constexpr DayColumn kV = kValueColumn;
  // A time stamp and a value in each pair: their scales load as one. The
  // stamps load as one vector, and fields 2 and 9 as another.
  static_assert(offsetof(DayValues, secondary_stamp) == offsetof(DayValues, primary_stamp) + 8);
  static_assert(offsetof(DayValues, primary_field9) == offsetof(DayValues, secondary_field2) + 8);
  const __m128d stamps = _mm_loadu_pd(&v.primary_stamp);
  const __m128d values = _mm_loadu_pd(&v.secondary_field2);
  const UnitsPair first = units_pair<kT.decimals, kV.decimals>(_mm_unpacklo_pd(stamps, values));
  const UnitsPair second = units_pair<kT.decimals, kV.decimals>(_mm_unpackhi_pd(stamps, values));
  const UnitsOne last = units_one<kV.decimals>(v.primary_field8);
  __m128i four;
  std::int32_t fifth;
  if (_mm_movemask_pd(off_half(first.rest_squared, second.rest_squared, last.rest_squared)) == 3) [[likely]] {
    four = _mm_unpacklo_epi32(first.units, second.units);  // columns 0 to 3, the first lowest
    fifth = last.units;
    _mm_store_si128(reinterpret_cast<__m128i*>(u->units), four);
    u->units[4] = fifth;
  } else {
    // Settled one by one, then told apart as the others are.
    units_one_by_one(v, u);
    four = _mm_load_si128(reinterpret_cast<const __m128i*>(u->units));
    fifth = u->units[4];
  }
  constexpr std::int32_t kTimeAbove = kAbove<kT.width, kT.decimals>;
  constexpr std::int32_t kValueAbove = kAbove<kV.width, kV.decimals>;
  const __m128i high = _mm_set_epi32(kValueAbove, kValueAbove, kTimeAbove, kTimeAbove);
  const __m128i inside = _mm_cmpgt_epi32(high, four);
  constexpr auto kDay = static_cast<std::int32_t>(fixed::kPowersOfTen[kT.decimals]);
  const __m128i least = _mm_set_epi32(0, 0, kDay - 1, kDay - 1);
  const __m128i positive_lanes = _mm_and_si128(_mm_cmpgt_epi32(four, least), inside);
  constexpr auto kFifthAbove = static_cast<std::uint32_t>(kValueAbove);
  if ((_mm_movemask_ps(_mm_castsi128_ps(positive_lanes)) == 0xF) &
      (static_cast<std::uint32_t>(fifth) - 1 < kFifthAbove - 1)) [[likely]]
    return DayTexts::positive;
  constexpr std::int32_t kTimeBelow = kBelow<kT.width, kT.decimals>;
  constexpr std::int32_t kValueBelow = kBelow<kV.width, kV.decimals>;
  const __m128i low = _mm_set_epi32(-kValueBelow, -kValueBelow, -kTimeBelow, -kTimeBelow);
  const __m128i plain =
      _mm_andnot_si128(_mm_cmpeq_epi32(four, _mm_setzero_si128()), _mm_and_si128(_mm_cmpgt_epi32(four, low), inside));
  const bool four_plain = _mm_movemask_ps(_mm_castsi128_ps(plain)) == 0xF;
  if (!(four_plain && fixed::plain<kV.width, kV.decimals>(fifth))) return DayTexts::undecided;
  return DayTexts::plain;
}

}  // namespace corvane::kernels::sse2

#endif  // CORVANE_KERNELS_DAY_DIGITS_SSE2_INL_H_
