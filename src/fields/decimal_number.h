// Decimal numbers in text: the characters both number notations of the run
// share (the hourly fields and the settings file's number lists), the plain
// record a scanner makes of one number, and its correctly rounded double.
#ifndef CORVANE_FIELDS_DECIMAL_NUMBER_H_
#define CORVANE_FIELDS_DECIMAL_NUMBER_H_

#include <cstdint>

namespace corvane {

constexpr bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_sign(char c) { return c == '+' || c == '-'; }

// E, D or Q, in either case, start an exponent.
constexpr bool is_exponent_letter(char c) {
  switch (c) {
    case 'E': case 'e': case 'D': case 'd': case 'Q': case 'q':
      return true;
    default:
      return false;
  }
}

// A real value read from text, or `valid` false when the text is not one.
struct RealField {
  double value;
  bool valid;
};

enum class NumberWord : std::uint8_t { none, infinity, nan };

// `leading` takes no further digit from this value on (no overflow).
inline constexpr std::uint64_t kLeadingLimit = 1'000'000'000'000'000'000ULL;
// Exponent digits past this magnitude no longer change the result.
inline constexpr std::int64_t kExponentCap = 1'000'000'000;

// One number as a scanner found it, not yet converted. The value is the
// mantissa's digits, as a whole number, times 10 to the power
// exponent - after_point with a point, exponent - implied decimals without.
struct ScannedNumber {
  const char* mantissa = nullptr;      // the mantissa's text: digits, at most one
  const char* mantissa_end = nullptr;  // point, and whatever else the notation skips
  std::uint64_t leading = 0;           // the leading digits, as long as they fit
  std::int64_t digits = 0;             // mantissa digits, leading zeros included
  std::int64_t after_point = 0;        // digits after the point
  std::int64_t exponent = 0;           // signed; its magnitude capped at kExponentCap
  bool truncated = false;              // `leading` lacks later digits
  bool negative = false;
  bool point = false;
  NumberWord word = NumberWord::none;  // Inf, Infinity or NaN instead of a mantissa
  bool valid = false;                  // false: the text breaks the notation
};

inline void add_mantissa_digit(ScannedNumber& number, char c) {
  ++number.digits;
  number.after_point += number.point;
  if (number.leading < kLeadingLimit) {
    number.leading = number.leading * 10 + static_cast<unsigned>(c - '0');
  } else {
    number.truncated = true;
  }
}

inline void add_exponent_digit(std::int64_t& exponent, char c) {
  if (exponent < kExponentCap) exponent = exponent * 10 + (c - '0');
}

// to_double for every number its exact path leaves: invalid ones, the words,
// zero digits, and digits or powers the exact path cannot take.
RealField to_double_in_full(const ScannedNumber& number, int decimals);

// The powers of ten that are exact doubles.
inline constexpr int kExactPower = 22;
inline constexpr double kPowersOfTen[kExactPower + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The double nearest to the scanned value, ties to even; `decimals` is the
// implied decimal places of a mantissa without a point. A value beyond the
// largest finite double is invalid; one below the smallest subnormal gives a
// signed zero. No digit at all gives 0.0, only zero digits a signed zero.
// An invalid number gives {0.0, false}.
inline RealField to_double(const ScannedNumber& number, int decimals) {
  const std::int64_t power = number.exponent - (number.point ? number.after_point : decimals);
  // Exact path: a nonzero mantissa that fits the 53-bit significand and an
  // exact power of ten; then one rounded operation gives the nearest double.
  if (number.valid && number.word == NumberWord::none && number.leading != 0 && !number.truncated &&
      number.leading <= (std::uint64_t{1} << 53) && power >= -kExactPower && power <= kExactPower) {
    const double m = static_cast<double>(number.leading);
    const double value = power < 0 ? m / kPowersOfTen[-power] : m * kPowersOfTen[power];
    return {number.negative ? -value : value, true};
  }
  return to_double_in_full(number, decimals);
}

}  // namespace corvane

#endif  // CORVANE_FIELDS_DECIMAL_NUMBER_H_
