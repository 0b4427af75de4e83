// Numbers read from fixed-width fields of a line already read.
#ifndef CORVANE_FIELDS_NUMERIC_INPUT_H_
#define CORVANE_FIELDS_NUMERIC_INPUT_H_

#include <bit>
#include <cstdint>
#include <cstring>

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

// read_real_field(window, width, 1), bit for bit, with the usual field of a
// record line inline when `width` is 6: blanks, an optional sign, one to
// four digits, a point and one digit, e.g. "  12.3", " -4.5", "359.9".
// Precondition: when the window has 3 characters or more, the 5 bytes before
// its start are readable. The comma windows of a record line meet it: one
// that is not empty starts at column 8 or later.
inline RealField read_value_field(FieldWindow window, int width);

// read_value_field(window, 6) of two windows.
// Precondition: as read_value_field's, for both windows.
struct RealFieldPair {
  RealField first;
  RealField second;
};
inline RealFieldPair read_value_fields(FieldWindow first, FieldWindow second);

namespace numeric_detail {

// Every field the short path leaves, out of the pair loop's way.
[[gnu::cold, gnu::noinline]] inline RealField read_other_value_field(FieldWindow window, int width) {
  return read_real_field(window, width, 1);
}

// The value of a field's digits in a word whose byte 7 is the field's last
// character: bytes 2-5 the digits before the point (zeros ahead of them),
// byte 7 the digit after it; byte 6 does not count. The digits as one whole
// number of at most 5 digits, exact in a double, over ten: one rounded
// division, as the general reader makes it.
inline double value_field_value(std::uint64_t digits) {
  std::uint32_t whole = static_cast<std::uint32_t>(digits >> 16);  // first digit in the low byte
  whole = (whole * 10 + (whole >> 8)) & 0x00FF'00FFU;                // two-digit pairs
  whole = (whole * (1 + (100U << 16))) >> 16;
  return static_cast<double>(whole * 10 + static_cast<std::uint32_t>(digits >> 56)) / 10.0;
}

// Bytes from kFieldBytes + n on: 8 - n zeros, then n bytes of 0xFF.
inline constexpr unsigned char kFieldBytes[14] = {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// 0xFF in the top n bytes of a word (n from 0 to 6), 0 in the others.
inline std::uint64_t field_bytes(std::uint32_t n) {
  std::uint64_t bytes;
  std::memcpy(&bytes, kFieldBytes + n, sizeof bytes);
  return bytes;
}

// The field of `window` (n characters, 3 to 6) in the 8 bytes that end with
// its last character, with the bytes before it cleared, which then count as
// leading zeros: a digit becomes 0-9, the point 0, a blank 0x10, a minus 0x1D.
inline std::uint64_t value_field_word(FieldWindow window, std::uint32_t n) {
  std::uint64_t x;
  std::memcpy(&x, window.start + n - 8, sizeof x);
  return (x ^ 0x302E'3030'3030'3030ULL) & field_bytes(n);
}

// 0x80 in each byte of a value field word that is not a digit, and in byte 6
// unless it held the point. (A byte of 0x8A or more carries into the next
// one: that can only mark the next one too, never clear a mark.)
inline std::uint64_t value_field_others(std::uint64_t x) {
  return ((x + 0x767F'7676'7676'7676ULL) | x) & 0x8080'8080'8080'8080ULL;
}

// A field with blanks, or blanks then a sign, before its digits: `others`
// marks bytes 0-4 only (bytes 5-7 are digit, point, digit). A zero digit
// among the blanks is a leading zero and may stay.
inline RealField read_value_field_after_blanks(FieldWindow window, std::uint32_t n, std::uint64_t x,
                                               std::uint64_t others) {
  const int above = std::countl_zero(others);  // bits above the last byte marked
  const std::uint64_t head_bytes = ~std::uint64_t{0} >> above;  // up to that byte
  const std::uint64_t head = x & head_bytes;
  const double value = value_field_value(x & ~head_bytes);
  if ((head & 0xEFEF'EFEF'EFEF'EFEFULL) == 0) return {value, true};
  // A minus in the last byte marked, and nothing but blanks in the field before it.
  const std::uint64_t blanks = 0x1010'1010'1010'1010ULL & (head_bytes >> 8) & field_bytes(n);
  if (head == (blanks | (std::uint64_t{0x1D} << 56) >> above)) return {-value, true};
  // A plus the same way.
  if (head == (blanks | (std::uint64_t{0x1B} << 56) >> above)) return {value, true};
  return read_other_value_field(window, 6);
}

}  // namespace numeric_detail

inline RealField read_value_field(FieldWindow window, int width) {
  if constexpr (std::endian::native == std::endian::little) {
    const std::uint32_t length = static_cast<std::uint32_t>(window.length);
    const std::uint32_t n = length < 6 ? length : 6;  // the characters read
    if (width == 6 && n >= 3) {
      const std::uint64_t x = numeric_detail::value_field_word(window, n);
      const std::uint64_t others = numeric_detail::value_field_others(x);
      if (others == 0) return {numeric_detail::value_field_value(x), true};
      // Blanks or a minus are only taken before a digit, the point and a digit.
      if ((others & 0x8080'8000'0000'0000ULL) == 0)
        return numeric_detail::read_value_field_after_blanks(window, n, x, others);
    }
  }
  return numeric_detail::read_other_value_field(window, width);
}

inline RealFieldPair read_value_fields(FieldWindow first, FieldWindow second) {
  return {read_value_field(first, 6), read_value_field(second, 6)};
}

}  // namespace corvane

#endif  // CORVANE_FIELDS_NUMERIC_INPUT_H_
