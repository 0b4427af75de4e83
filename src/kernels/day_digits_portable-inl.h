// The day line's digits one value at a time, without a branch per value.
#ifndef CORVANE_KERNELS_DAY_DIGITS_PORTABLE_INL_H_
#define CORVANE_KERNELS_DAY_DIGITS_PORTABLE_INL_H_

#include "fields/fixed_shapes.h"
#include "kernels/day_digits.h"

namespace corvane::kernels::portable {

namespace day_detail {

// x * 10^kDecimals rounded by nearest_int, and the square of the rest (1/4
// or more on a half, or beyond the int32 range).
template <int kDecimals>
inline std::int32_t units_of(double x, double* rest_squared) {
  const double y = x * static_cast<double>(fixed::kPowersOfTen[kDecimals]);
  const std::int32_t units = fixed::nearest_int(y);
  const double rest = y - static_cast<double>(units);
  *rest_squared = rest * rest;
  return units;
}

}  // namespace day_detail

[[gnu::always_inline]] inline DayTexts day_units(const DayValues& v, DayUnits* u) {
  using day_detail::units_of;
  constexpr DayColumn kT = kTimeColumn;
  constexpr DayColumn kV = kValueColumn;
  double r[5];
  const std::int32_t all[5] = {
      units_of<kT.decimals>(v.primary_stamp, &r[0]),    units_of<kT.decimals>(v.secondary_stamp, &r[1]),
      units_of<kV.decimals>(v.secondary_field2, &r[2]), units_of<kV.decimals>(v.primary_field9, &r[3]),
      units_of<kV.decimals>(v.primary_field8, &r[4])};
  // Not a number in a rest fails the test too.
  if (!((r[0] < 0.25) & (r[1] < 0.25) & (r[2] < 0.25) & (r[3] < 0.25) & (r[4] < 0.25))) return DayTexts::undecided;
  for (int k = 0; k < 5; ++k) u->units[k] = all[k];
  constexpr auto kDay = static_cast<std::uint32_t>(fixed::kPowersOfTen[kT.decimals]);
  constexpr auto kTimeAbove = static_cast<std::uint32_t>(fixed::kAbove<kT.width, kT.decimals>);
  constexpr auto kValueAbove = static_cast<std::uint32_t>(fixed::kAbove<kV.width, kV.decimals>);
  auto time_positive = [](std::int32_t units) { return static_cast<std::uint32_t>(units) - kDay < kTimeAbove - kDay; };
  auto value_positive = [](std::int32_t units) { return static_cast<std::uint32_t>(units) - 1 < kValueAbove - 1; };
  bool positive = time_positive(all[0]);
  bool plain = fixed::plain<kT.width, kT.decimals>(all[0]);
  for (int k = 1; k < 5; ++k) {
    positive &= k < 2 ? time_positive(all[k]) : value_positive(all[k]);
    plain &= k < 2 ? fixed::plain<kT.width, kT.decimals>(all[k]) : fixed::plain<kV.width, kV.decimals>(all[k]);
  }
  if (positive) [[likely]]
    return DayTexts::positive;
  if (plain) return DayTexts::plain;
  return DayTexts::undecided;
}

}  // namespace corvane::kernels::portable

#endif  // CORVANE_KERNELS_DAY_DIGITS_PORTABLE_INL_H_
