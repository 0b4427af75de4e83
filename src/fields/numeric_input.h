// Numbers read from fixed-width fields of a line already read.
#ifndef CORVANE_FIELDS_NUMERIC_INPUT_H_
#define CORVANE_FIELDS_NUMERIC_INPUT_H_

#include <cstdint>

#include "fields/decimal_number.h"

namespace corvane {

// A field window: characters of a line read earlier; length is never negative.
struct FieldWindow {
  const char* start;
  std::int32_t length;
};

// An integer read from a field, or `valid` false when the field is not one.
struct IntegerField {
  std::int32_t value;
  bool valid;
};

// Both readers first take the numeric field from the window: at most `width`
// characters, ended early by a comma, and filled up with blanks when the
// window runs out first. Blanks inside a field are ignored, never zeros.
// An invalid field comes back with `valid` false and a value of 0; the caller
// decides what ends.

// The characters of `window` that a reader of `width` takes: at most `width`,
// ended early by a comma (without the blanks that fill a short field up).
FieldWindow field_reach(FieldWindow window, int width);

// A signed decimal integer; a blank field or a lone sign reads as 0.
inline IntegerField read_integer_field(FieldWindow window, int width);

namespace numeric_detail {
// read_integer_field for every field.
IntegerField read_any_integer_field(FieldWindow window, int width);
}  // namespace numeric_detail

// Inline, so that a caller with the width known when compiling reads the
// usual field, all digits and at most 9 of them, without a loop.
inline IntegerField read_integer_field(FieldWindow window, int width) {
  if (width > 0 && width <= 9 && window.length >= width) {
    std::uint32_t value = 0;
    bool all_digits = true;
    for (int k = 0; k < width; ++k) {
      const std::uint32_t digit = static_cast<unsigned char>(window.start[k]) - std::uint32_t{'0'};
      all_digits &= digit <= 9;
      value = value * 10 + digit;
    }
    if (all_digits) return {static_cast<std::int32_t>(value), true};
  }
  return numeric_detail::read_any_integer_field(window, width);
}

// A real number, correctly rounded to the nearest double (ties to even).
// Without a point the last `decimals` digits are the fraction, with or without
// an exponent. Accepts exponents after E, D or Q (either case) or a sign, and
// the words Inf, Infinity and NaN. Overflow is invalid; underflow gives a
// signed zero.
RealField read_real_field(FieldWindow window, int width = 6, int decimals = 1);

}  // namespace corvane

#endif  // CORVANE_FIELDS_NUMERIC_INPUT_H_
