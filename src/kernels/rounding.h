// Rounding to an integer, the one step of the day line's digits that is an
// instruction of its own on some machines. Every implementation has
//
//   std::int32_t nearest_int(double y);
//
// y rounded to the nearest integer, ties to even, for |y| < 2^30; a larger
// |y| or not-a-number gives a value of magnitude 2^30 or more.
#ifndef CORVANE_KERNELS_ROUNDING_H_
#define CORVANE_KERNELS_ROUNDING_H_

#include <cmath>
#include <cstdint>

#include "kernels/choice.h"

namespace corvane::kernels::portable {

// Adding and taking off 1.5 * 2^52 leaves y's nearest integer, ties to even.
inline std::int32_t nearest_int(double y) {
  constexpr double kShift = 0x1.8p52;
  return std::fabs(y) < 0x1p30 ? static_cast<std::int32_t>((y + kShift) - kShift) : INT32_MIN;
}

}  // namespace corvane::kernels::portable

#if defined(CORVANE_KERNELS_SSE2)
#include <emmintrin.h>

namespace corvane::kernels::sse2 {

inline std::int32_t nearest_int(double y) { return _mm_cvtsd_si32(_mm_set_sd(y)); }  // INT32_MIN beyond the int32 range

}  // namespace corvane::kernels::sse2
#elif defined(CORVANE_KERNELS_NEON)
namespace corvane::kernels::neon {

using portable::nearest_int;

}  // namespace corvane::kernels::neon
#endif

#endif  // CORVANE_KERNELS_ROUNDING_H_
