// Fixed-point text fields: a double written right-justified in a field of
// fixed width with a fixed number of decimals.
#ifndef CORVANE_FIELDS_FIXED_OUTPUT_H_
#define CORVANE_FIELDS_FIXED_OUTPUT_H_

#include "fields/fixed_shapes.h"

namespace corvane {

// Writes x right-justified in exactly `width` chars at `out` with `decimals`
// decimals; returns false when it did not fit (asterisks). The value is rounded
// from its exact binary value, ties to even; at most 37 significant digits are
// produced and any further digit position shows '0'. Not-a-number, the
// infinities and nonzero subnormal values have texts of their own. A width of
// 0 or less writes nothing; negative decimals give asterisks.
//
// Inline, so that a caller with the day line's shapes known when compiling
// goes straight to their conversion.
[[gnu::always_inline]] inline bool format_fixed(double x, int width, int decimals, char* out) {
  if (width == 10 && decimals == 6) return fixed::fixed_shape<10, 6>(x, out);
  if (width == 6 && decimals == 1) return fixed::fixed_shape<6, 1>(x, out);
  return fixed::any_field(x, width, decimals, out);
}

}  // namespace corvane

#endif  // CORVANE_FIELDS_FIXED_OUTPUT_H_
