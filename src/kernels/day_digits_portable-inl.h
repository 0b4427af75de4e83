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
// x * 10^kDecimals in 256ths, rounded, plus 128, by adding 1.5 * 2^44 (exact
// while |y| < 2^43): the sum's bits less those of 1.5 * 2^44. Beyond that
// range, and for the infinities and not-a-number, the units lie more than
// 2^42 from 0, outside every text's limits. Unless its low byte is 0, the
// product lies at least 1/512 off a half, and the 256ths shifted down 8 are
// the product rounded to an integer, as signed_units rounds it.
template <int kDecimals>
inline std::int64_t rounded_256ths(double x) {
  static_assert(std::numeric_limits<double>::is_iec559);
  constexpr double kShift = 0x1.8p44;
  const double shifted = x * static_cast<double>(fixed::kPowersOfTen[kDecimals]) + kShift;
  return static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(shifted) - (std::bit_cast<std::uint64_t>(kShift) - 128));
}

// day_units from the five values' units, every product off a half.
[[gnu::always_inline]] inline DayTexts texts_of_units(const std::int64_t (&all)[5], DayUnits* u) {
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
  if (positive) [[likely]] {
    for (int k = 0; k < 5; ++k) u->units[k] = static_cast<std::int32_t>(all[k]);
    return DayTexts::positive;
  }
  // Plain texts: nonzero units that fit, a minus sign taking a place.
  constexpr std::int64_t kTimeBelow = fixed::kBelow<kT.width, kT.decimals>;
  constexpr std::int64_t kValueBelow = fixed::kBelow<kV.width, kV.decimals>;
  bool plain = true;
  for (int k = 0; k < 5; ++k) {
    const bool fits = k < 2 ? within(all[k], 1 - kTimeBelow, kTimeAbove) : within(all[k], 1 - kValueBelow, kValueAbove);
    plain &= fits & (all[k] != 0);
  }
  if (!plain) return DayTexts::undecided;
  for (int k = 0; k < 5; ++k) u->units[k] = static_cast<std::int32_t>(all[k]);
  return DayTexts::plain;
}

}  // namespace day_detail

// Every value by its 256ths; undecided when one may lie on a half.
[[gnu::always_inline]] inline DayTexts day_units(const DayValues& v, DayUnits* u) {
  using namespace day_detail;
  constexpr DayColumn kT = kTimeColumn;
  constexpr DayColumn kV = kValueColumn;
  const std::int64_t t[5] = {rounded_256ths<kT.decimals>(v.primary_stamp), rounded_256ths<kT.decimals>(v.secondary_stamp),
                             rounded_256ths<kV.decimals>(v.secondary_field2),
                             rounded_256ths<kV.decimals>(v.primary_field9),
                             rounded_256ths<kV.decimals>(v.primary_field8)};
  // The low bytes' product (below 2^40) is 0 when one of them is.
  std::uint64_t low_bytes = 1;
  for (int k = 0; k < 5; ++k) low_bytes *= static_cast<std::uint64_t>(t[k] & 0xFF);
  if (low_bytes == 0) [[unlikely]]
    return DayTexts::undecided;
  const std::int64_t all[5] = {t[0] >> 8, t[1] >> 8, t[2] >> 8, t[3] >> 8, t[4] >> 8};
  return texts_of_units(all, u);
}

}  // namespace corvane::kernels::portable

#endif  // CORVANE_KERNELS_DAY_DIGITS_PORTABLE_INL_H_
