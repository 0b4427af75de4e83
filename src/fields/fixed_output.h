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
inline bool format_fixed(double x, int width, int decimals, char* out);

namespace fixed_shapes {
// format_fixed for the day line's two shapes, and for every other one.
bool time_stamp_field(double x, char* out);  // width 10, 6 decimals
bool value_field(double x, char* out);       // width 6, 1 decimal
bool any_field(double x, int width, int decimals, char* out);
}  // namespace fixed_shapes

// Inline, so that a caller with the shape known when compiling goes straight
// to its own conversion.
inline bool format_fixed(double x, int width, int decimals, char* out) {
  if (width == 10 && decimals == 6) return fixed_shapes::time_stamp_field(x, out);
  if (width == 6 && decimals == 1) return fixed_shapes::value_field(x, out);
  return fixed_shapes::any_field(x, width, decimals, out);
}

}  // namespace corvane

#endif  // CORVANE_FIELDS_FIXED_OUTPUT_H_
