// Rounding a double to whole units of 10^-d, half to even. The double
// estimate takes the integer nearest to its product unless that product is a
// half; whether to round up from an exact product is decided in round_up and
// nowhere else.
#ifndef CORVANE_FIELDS_FIXED_ROUNDING_H_
#define CORVANE_FIELDS_FIXED_ROUNDING_H_

#include <bit>
#include <cmath>
#include <cstdint>

#include "kernels/rounding.h"

namespace corvane::fixed {

__extension__ typedef unsigned __int128 Wide;

inline constexpr std::uint64_t kPowersOfTen[] = {
    1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL, 10000000ULL, 100000000ULL, 1000000000ULL,
    10000000000ULL, 100000000000ULL, 1000000000000ULL, 10000000000000ULL, 100000000000000ULL,
    1000000000000000ULL, 10000000000000000ULL, 100000000000000000ULL, 1000000000000000000ULL,
    10000000000000000000ULL};

// Whether to add one to the truncated units: the part cut off lies below,
// above or exactly at half a unit.
enum class RoundUp : unsigned { no = 0, yes = 1, if_odd = 2 };

// The part cut off against half a unit; any ordered type, no branches.
template <class T>
constexpr RoundUp round_up(T rest, T half) {
  return static_cast<RoundUp>(static_cast<unsigned>(half < rest) | static_cast<unsigned>(rest == half) << 1);
}

// The truncated units, rounded as decided. Input: truncated < 2^64 - 1.
constexpr std::uint64_t rounded(std::uint64_t truncated, RoundUp r) {
  const auto d = static_cast<std::uint64_t>(r);
  return truncated + ((d & 1) | ((d >> 1) & truncated & 1));
}

// |x| * scale rounded to an integer, from the exact product of x's binary
// value. Input: x normal, |x| < 2^52, |x| * scale < 2^63.
[[gnu::cold, gnu::noinline]] inline std::uint64_t exact_units(std::uint64_t bits, std::uint64_t scale) {
  const int shift = 1075 - static_cast<int>((bits >> 52) & 0x7FF);  // 1 or more: |x| < 2^52
  if (shift >= 118) return 0;  // m * scale < 2^117 lies below half a unit
  const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const Wide scaled = static_cast<Wide>(mantissa) * scale;
  const Wide quotient = scaled >> shift;
  const Wide rest = scaled - (quotient << shift);
  return rounded(static_cast<std::uint64_t>(quotient), round_up(rest, Wide{1} << (shift - 1)));
}

// m * 10^kDecimals rounded to an integer, half to even, exactly.
// Input: m zero or normal, m >= 0, m * 10^kDecimals < 2^51.
//
// y = m * 10^kDecimals in double lies within half an ulp of the exact
// product P, and rounding is monotonic; the halves next to y are doubles
// (y < 2^51), so y between two of them means P between the same two, and
// the integer nearest to y is the one nearest to P. Only y on a half itself
// leaves the side open, and then the exact product decides.
template <int kDecimals>
[[gnu::always_inline]] inline std::uint64_t round_units(double m) {
  static_assert(kDecimals >= 0 && kDecimals <= 15);
  constexpr double kShift = 0x1p52;  // y + 2^52 keeps y's nearest integer in its low bits
  const double y = m * static_cast<double>(kPowersOfTen[kDecimals]);  // 10^d is exact
  const double shifted = y + kShift;
  const double rest = y - (shifted - kShift);  // exact, from -1/2 to 1/2
  if (std::fabs(rest) == 0.5) [[unlikely]]
    return exact_units(std::bit_cast<std::uint64_t>(m), kPowersOfTen[kDecimals]);
  return std::bit_cast<std::uint64_t>(shifted) & ((std::uint64_t{1} << 52) - 1);
}

// y rounded to the nearest integer, half to even, for |y| < 2^30; a larger
// |y| or not-a-number gives a value of magnitude 2^30 or more.
inline std::int32_t nearest_int(double y) { return kernels::chosen::nearest_int(y); }

// The exact rounding of x * scale with x's sign, where the estimate landed on a half.
// Input: x normal, |x| < 2^52, |x| * scale < 2^63.
[[gnu::cold, gnu::noinline]] inline std::int32_t exact_signed_units(double x, std::uint64_t scale) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  std::uint64_t units = exact_units(bits & ~(std::uint64_t{1} << 63), scale);
  if (units > (std::uint64_t{1} << 30)) units = std::uint64_t{1} << 30;
  const auto magnitude = static_cast<std::int32_t>(units);
  return bits >> 63 ? -magnitude : magnitude;
}

// x * 10 rounded as exact_signed_units rounds it, where the double product
// y lies on a half: 8|x| and 2|x| are exact and the first the larger, so
// |y| - 8|x| is exact, and 2|x| less it is what the double product left out.
// Input: y a half, |y| < 2^32.
inline std::int32_t tenfold_on_half(double x, double y) {
  const double magnitude = std::fabs(x);
  const double product = std::fabs(y);
  const double left_out = 2 * magnitude - (product - 8 * magnitude);
  std::uint64_t units = rounded(static_cast<std::uint64_t>(product), round_up(left_out, 0.0));
  if (units > (std::uint64_t{1} << 30)) units = std::uint64_t{1} << 30;
  const auto magnitude_units = static_cast<std::int32_t>(units);
  return x < 0 ? -magnitude_units : magnitude_units;
}

// x * 10^kDecimals rounded to an integer, half to even, with x's sign, as
// round_units decides it, for a product below 2^30 in magnitude; a larger
// product or not-a-number gives a value of magnitude 2^30 or more. The
// nearest integer to the double product is taken unless that product is a
// half (see round_units); a subnormal x gives 0.
template <int kDecimals>
[[gnu::always_inline]] inline std::int32_t signed_units(double x) {
  static_assert(kDecimals >= 0 && kDecimals <= 9);
  constexpr double kScale = static_cast<double>(kPowersOfTen[kDecimals]);
  const double y = x * kScale;
  const std::int32_t units = nearest_int(y);
  const double rest = y - static_cast<double>(units);  // exact while |y| < 2^30
  if (std::fabs(rest) == 0.5) [[unlikely]] {
    if constexpr (kDecimals == 1) return tenfold_on_half(x, y);
    return exact_signed_units(x, kPowersOfTen[kDecimals]);
  }
  return units;
}

}  // namespace corvane::fixed

#endif  // CORVANE_FIELDS_FIXED_ROUNDING_H_
