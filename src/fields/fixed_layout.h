// The size of a fixed-point number's text, decided here for every path.
#ifndef CORVANE_FIELDS_FIXED_LAYOUT_H_
#define CORVANE_FIELDS_FIXED_LAYOUT_H_

namespace corvane::fixed {

// A number's text: "-" when shown, the integer digits or a lone "0" (only
// where there is room), the point, the decimals. It fits its field when its
// length is at most the width. Input: integer_digits and decimals >= 0.
struct NumberLayout {
  long long length;
  bool minus;
  bool lone_zero;
};

constexpr NumberLayout lay_out(long long integer_digits, bool minus, long long width, long long decimals) {
  const long long bare = integer_digits + 1 + decimals + (minus ? 1 : 0);
  const bool lone_zero = (integer_digits == 0) & (bare < width);
  return {bare + (lone_zero ? 1 : 0), minus, lone_zero};
}

}  // namespace corvane::fixed

#endif  // CORVANE_FIELDS_FIXED_LAYOUT_H_
