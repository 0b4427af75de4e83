// The place of a word's lowest set bit, as an index: an instruction of its
// own on some machines, where the compiler's count of trailing zeros is an
// int widened with one more. Every implementation has
//
//   std::size_t lowest_bit(std::uint64_t bits);
//
// for `bits` not 0.
#ifndef CORVANE_KERNELS_BIT_PLACE_H_
#define CORVANE_KERNELS_BIT_PLACE_H_

#include <bit>
#include <cstddef>
#include <cstdint>

#include "kernels/choice.h"

namespace corvane::kernels::portable {

inline std::size_t lowest_bit(std::uint64_t bits) { return static_cast<std::size_t>(std::countr_zero(bits)); }

}  // namespace corvane::kernels::portable

#if defined(CORVANE_KERNELS_SSE2)
namespace corvane::kernels::sse2 {

// A bit scan leaves the index in the whole register (bits is not 0).
inline std::size_t lowest_bit(std::uint64_t bits) {
  std::size_t place;
  asm("rep bsfq %1, %0" : "=r"(place) : "rm"(bits) : "cc");
  return place;
}

}  // namespace corvane::kernels::sse2
#elif defined(CORVANE_KERNELS_NEON)
namespace corvane::kernels::neon {

using portable::lowest_bit;  // a bit reversal and a count of leading zeros

}  // namespace corvane::kernels::neon
#endif

#endif  // CORVANE_KERNELS_BIT_PLACE_H_
