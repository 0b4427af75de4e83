// Fixed-point text fields: a double written right-justified in a field of
// fixed width with a fixed number of decimals.
#ifndef CORVANE_FIELDS_FIXED_OUTPUT_H_
#define CORVANE_FIELDS_FIXED_OUTPUT_H_

namespace corvane {

// Writes x right-justified in exactly `width` chars at `out` with `decimals`
// decimals; returns false when it did not fit (asterisks). The value is rounded
// from its exact binary value, ties to even; at most 37 significant digits are
// produced and any further digit position shows '0'. Not-a-number, the
// infinities and nonzero subnormal values have texts of their own. A width of
// 0 or less writes nothing; negative decimals give asterisks.
bool format_fixed(double x, int width, int decimals, char* out);

}  // namespace corvane

#endif  // CORVANE_FIELDS_FIXED_OUTPUT_H_
