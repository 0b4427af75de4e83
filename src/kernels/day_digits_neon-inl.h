// The day line's digits in NEON: the two time stamps in one vector, fields 2
// and 9 in another, the fifth value beside them; each rounded to its nearest
// integer, ties to even, in one step.
#ifndef CORVANE_KERNELS_DAY_DIGITS_NEON_INL_H_
#define CORVANE_KERNELS_DAY_DIGITS_NEON_INL_H_

#include <arm_neon.h>

#include <cmath>
#include <cstddef>

#include "fields/fixed_shapes.h"
#include "kernels/day_digits.h"

namespace corvane::kernels::neon {

namespace day_detail {

// Two values times 10^kDecimals, as units (saturated beyond the int64 range,
// 0 for not-a-number) and the squares of their rests after rounding, which
// are at most 1/4 and are 1/4 on a half, and not a number for the
// infinities and not-a-number.
struct UnitsPair {
  int64x2_t units;
  float64x2_t rest_squared;
};

template <int kDecimals>
inline UnitsPair units_pair(float64x2_t x) {
  const float64x2_t y = vmulq_n_f64(x, static_cast<double>(fixed::kPowersOfTen[kDecimals]));
  const float64x2_t nearest = vrndnq_f64(y);
  const float64x2_t rest = vsubq_f64(y, nearest);
  return {vcvtq_s64_f64(nearest), vmulq_f64(rest, rest)};
}

struct UnitsOne {
  std::int64_t units;
  double rest_squared;
};

template <int kDecimals>
inline UnitsOne units_one(double x) {
  const double y = x * static_cast<double>(fixed::kPowersOfTen[kDecimals]);
  const double nearest = vget_lane_f64(vrndn_f64(vdup_n_f64(y)), 0);
  const double rest = y - nearest;
  return {vcvtd_s64_f64(nearest), rest * rest};
}

// All ones in each lane within [low, high).
inline uint64x2_t within(int64x2_t units, std::int64_t low, std::int64_t high) {
  return vandq_u64(vcgeq_s64(units, vdupq_n_s64(low)), vcltq_s64(units, vdupq_n_s64(high)));
}

// Within [low, high), as one unsigned compare.
inline bool within(std::int64_t units, std::int64_t low, std::int64_t high) {
  return static_cast<std::uint64_t>(units - low) < static_cast<std::uint64_t>(high - low);
}

// Whether every lane of `lanes` is all ones.
inline bool all_lanes(uint64x2_t lanes) { return vminvq_u32(vreinterpretq_u32_u64(lanes)) != 0; }

}  // namespace day_detail

[[gnu::always_inline]] inline DayTexts day_units(const DayValues& v, DayUnits* u) {
  using namespace day_detail;
  constexpr DayColumn kT = kTimeColumn;
  constexpr DayColumn kV = kValueColumn;
  // The stamps load as one vector, and fields 2 and 9 as another.
  static_assert(offsetof(DayValues, secondary_stamp) == offsetof(DayValues, primary_stamp) + 8);
  static_assert(offsetof(DayValues, primary_field9) == offsetof(DayValues, secondary_field2) + 8);
  const UnitsPair stamps = units_pair<kT.decimals>(vld1q_f64(&v.primary_stamp));
  const UnitsPair values = units_pair<kV.decimals>(vld1q_f64(&v.secondary_field2));
  const UnitsOne last = units_one<kV.decimals>(v.primary_field8);
  // Every rest squared below 1/4 (not a number fails).
  const uint64x2_t off_half =
      vcltq_f64(vmaxq_f64(vmaxq_f64(stamps.rest_squared, values.rest_squared), vdupq_n_f64(last.rest_squared)),
                vdupq_n_f64(0.25));
  constexpr std::int64_t kDay = fixed::kPowersOfTen[kT.decimals];
  constexpr std::int64_t kTimeAbove = fixed::kAbove<kT.width, kT.decimals>;
  constexpr std::int64_t kValueAbove = fixed::kAbove<kV.width, kV.decimals>;
  const uint64x2_t positive =
      vandq_u64(off_half, vandq_u64(within(stamps.units, kDay, kTimeAbove), within(values.units, 1, kValueAbove)));
  const int32x4_t four = vcombine_s32(vmovn_s64(stamps.units), vmovn_s64(values.units));
  if (all_lanes(positive) & within(last.units, 1, kValueAbove)) [[likely]] {
    vst1q_s32(u->units, four);
    u->units[4] = static_cast<std::int32_t>(last.units);
    return DayTexts::positive;
  }
  // Plain texts: nonzero units that fit, a minus sign taking a place.
  constexpr std::int64_t kTimeBelow = fixed::kBelow<kT.width, kT.decimals>;
  constexpr std::int64_t kValueBelow = fixed::kBelow<kV.width, kV.decimals>;
  const uint64x2_t zero = vorrq_u64(vceqzq_s64(stamps.units), vceqzq_s64(values.units));
  const uint64x2_t plain = vbicq_u64(vandq_u64(off_half, vandq_u64(within(stamps.units, 1 - kTimeBelow, kTimeAbove),
                                                                   within(values.units, 1 - kValueBelow, kValueAbove))),
                                     zero);
  if (!(all_lanes(plain) & within(last.units, 1 - kValueBelow, kValueAbove) & (last.units != 0)))
    return DayTexts::undecided;
  vst1q_s32(u->units, four);
  u->units[4] = static_cast<std::int32_t>(last.units);
  return DayTexts::plain;
}

}  // namespace corvane::kernels::neon

#endif  // CORVANE_KERNELS_DAY_DIGITS_NEON_INL_H_
