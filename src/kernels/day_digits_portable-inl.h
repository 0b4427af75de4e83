// The day line's digits one value at a time, without a branch per value.
#ifndef CORVANE_KERNELS_DAY_DIGITS_PORTABLE_INL_H_
#define CORVANE_KERNELS_DAY_DIGITS_PORTABLE_INL_H_

#include <bit>
#include <limits>

#include "fields/fixed_shapes.h"
#include "kernels/day_digits.h"

namespace corvane::kernels::portable {

namespace day_detail {

// The units of a value, for the tests of the positive and the plain texts:
// x * 10^kDecimals rounded to an integer, ties to even, by adding 1.5 * 2^52
// (exact while |y| < 2^51): the sum's bits less those of 1.5 * 2^52 are the
// integer. Beyond that range, and for the infinities and not-a-number, they
// lie more than 2^51 from 0, outside every text's limits. Also the largest
// square of a rest so far, which is a number wherever the units are within
// those limits.
template <int kDecimals>
inline std::int64_t rounded_units(double x, double* largest_rest_squared) {
  constexpr double kShift = 0x1.8p52;
  const double y = x * static_cast<double>(fixed::kPowersOfTen[kDecimals]);
  const double shifted = y + kShift;
  const double rest = y - (shifted - kShift);
  const double rest_squared = rest * rest;
  *largest_rest_squared = rest_squared > *largest_rest_squared ? rest_squared : *largest_rest_squared;
  static_assert(std::numeric_limits<double>::is_iec559);
  return static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(shifted) - std::bit_cast<std::uint64_t>(kShift));
}

// x * 10^kDecimals rounded to a multiple of 1/2, in halves, by adding
// 1.5 * 2^51 (exact while |y| < 2^50; beyond it, and for the infinities and
// not-a-number, more than 2^50 from 0). When even, half of it is the units
// rounded_units gives, and the product lies within 1/4 of them: on no half.
// (A product a quarter from a unit rounds to the even number of halves.)
template <int kDecimals>
inline std::int64_t rounded_halves(double x) {
  constexpr double kShift = 0x1.8p51;
  const double shifted = x * static_cast<double>(fixed::kPowersOfTen[kDecimals]) + kShift;
  return static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(shifted) - std::bit_cast<std::uint64_t>(kShift));
}

// day_units from the five values' units and whether every product is off a half.
[[gnu::always_inline]] inline DayTexts texts_of_units(const std::int64_t (&all)[5], bool off_half, DayUnits* u) {
  constexpr DayColumn kT = kTimeColumn;
  constexpr DayColumn kV = kValueColumn;
  // Within [low, high), as one unsigned compare.
  auto within = [](std::int64_t units, std::int64_t low, std::int64_t high) {
    return static_cast<std::uint64_t>(units - low) < static_cast<std::uint64_t>(high - low);
  };
  constexpr std::int64_t kDay = fixed::kPowersOfTen[kT.decimals];
  constexpr std::int64_t kTimeAbove = fixed::kAbove<kT.width, kT.decimals>;
  constexpr std::int64_t kValueAbove = fixed::kAbove<kV.width, kV.decimals>;
  // Positive first for the units of each kind together, within the largest
  // power of two that the range holds (nearly every line), then one by one.
  auto some_within = [](std::uint64_t offsets, std::int64_t low, std::int64_t high) {
    return offsets < std::bit_floor(static_cast<std::uint64_t>(high - low));
  };
  auto offset = [](std::int64_t units, std::int64_t low) { return static_cast<std::uint64_t>(units - low); };
  const bool times_positive = some_within(offset(all[0], kDay) | offset(all[1], kDay), kDay, kTimeAbove);
  const bool values_positive =
      some_within(offset(all[2], 1) | offset(all[3], 1) | offset(all[4], 1), 1, kValueAbove);
  const bool positive = (times_positive & values_positive) ||
                        ((int{within(all[0], kDay, kTimeAbove)} & int{within(all[1], kDay, kTimeAbove)} &
                          int{within(all[2], 1, kValueAbove)} & int{within(all[3], 1, kValueAbove)} &
                          int{within(all[4], 1, kValueAbove)}) != 0);
  if (off_half & positive) [[likely]] {
    for (int k = 0; k < 5; ++k) u->units[k] = static_cast<std::int32_t>(all[k]);
    return DayTexts::positive;
  }
  // Plain texts: nonzero units that fit, a minus sign taking a place.
  constexpr std::int64_t kTimeBelow = fixed::kBelow<kT.width, kT.decimals>;
  constexpr std::int64_t kValueBelow = fixed::kBelow<kV.width, kV.decimals>;
  bool plain = off_half;
  for (int k = 0; k < 5; ++k) {
    const bool fits = k < 2 ? within(all[k], 1 - kTimeBelow, kTimeAbove) : within(all[k], 1 - kValueBelow, kValueAbove);
    plain &= fits & (all[k] != 0);
  }
  if (!plain) return DayTexts::undecided;
  for (int k = 0; k < 5; ++k) u->units[k] = static_cast<std::int32_t>(all[k]);
  return DayTexts::plain;
}

// day_units with the rest of every product.
[[gnu::noinline]] inline DayTexts units_by_rests(const DayValues& v, DayUnits* u) {
  constexpr DayColumn kT = kTimeColumn;
  constexpr DayColumn kV = kValueColumn;
  double rest_squared = 0;
  const std::int64_t all[5] = {rounded_units<kT.decimals>(v.primary_stamp, &rest_squared),
                               rounded_units<kT.decimals>(v.secondary_stamp, &rest_squared),
                               rounded_units<kV.decimals>(v.secondary_field2, &rest_squared),
                               rounded_units<kV.decimals>(v.primary_field9, &rest_squared),
                               rounded_units<kV.decimals>(v.primary_field8, &rest_squared)};
  return texts_of_units(all, rest_squared < 0.25, u);
}

}  // namespace day_detail

// The three values (one decimal, so nearly always near a unit) by their
// halves, the time stamps by their rests; all by their rests when a value's
// halves are odd.
[[gnu::always_inline]] inline DayTexts day_units(const DayValues& v, DayUnits* u) {
  using namespace day_detail;
  constexpr DayColumn kT = kTimeColumn;
  constexpr DayColumn kV = kValueColumn;
  const std::int64_t halves2 = rounded_halves<kV.decimals>(v.secondary_field2);
  const std::int64_t halves9 = rounded_halves<kV.decimals>(v.primary_field9);
  const std::int64_t halves8 = rounded_halves<kV.decimals>(v.primary_field8);
  if (((halves2 | halves9 | halves8) & 1) != 0) [[unlikely]]
    return units_by_rests(v, u);
  double rest_squared = 0;
  const std::int64_t all[5] = {rounded_units<kT.decimals>(v.primary_stamp, &rest_squared),
                               rounded_units<kT.decimals>(v.secondary_stamp, &rest_squared), halves2 >> 1,
                               halves9 >> 1, halves8 >> 1};
  return texts_of_units(all, rest_squared < 0.25, u);
}

}  // namespace corvane::kernels::portable

#endif  // CORVANE_KERNELS_DAY_DIGITS_PORTABLE_INL_H_
