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

// x * 10^kDecimals in 256ths, rounded, plus 128: the sum of 1.5 * 2^44
// rounds it (exact while |y| < 2^43; beyond it, and for the infinities and
// not-a-number, more than 2^42 units from 0, outside every text's limits).
// Unless its low byte is 0, the product lies more than 1/512 off a half, and
// the units rounded_units gives are the rest (shifted down 8).
template <int kDecimals>
inline std::int64_t rounded_256ths(double x) {
  constexpr double kShift = 0x1.8p44;
  const double shifted = x * static_cast<double>(fixed::kPowersOfTen[kDecimals]) + kShift;
  return static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(shifted) - (std::bit_cast<std::uint64_t>(kShift) - 128));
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

// Every value by its 256ths; all by their rests when one may lie on a half.
[[gnu::always_inline]] inline DayTexts day_units(const DayValues& v, DayUnits* u) {
  using namespace day_detail;
  constexpr DayColumn kT = kTimeColumn;
  constexpr DayColumn kV = kValueColumn;
  const std::int64_t t[5] = {rounded_256ths<kT.decimals>(v.primary_stamp), rounded_256ths<kT.decimals>(v.secondary_stamp),
                             rounded_256ths<kV.decimals>(v.secondary_field2),
                             rounded_256ths<kV.decimals>(v.primary_field9),
                             rounded_256ths<kV.decimals>(v.primary_field8)};
  int off_half = 1;
  for (int k = 0; k < 5; ++k) off_half &= int{(t[k] & 0xFF) != 0};
  if (off_half == 0) [[unlikely]]
    return units_by_rests(v, u);
  const std::int64_t all[5] = {t[0] >> 8, t[1] >> 8, t[2] >> 8, t[3] >> 8, t[4] >> 8};
  return texts_of_units(all, true, u);
}

}  // namespace corvane::kernels::portable

#endif  // CORVANE_KERNELS_DAY_DIGITS_PORTABLE_INL_H_
