// A value field's text of another shape than the usual one: blanks before
// its number, a sign, the point anywhere, fewer or more digits. One field in
// one word, converted exactly as the field-by-field reader converts it.
#ifndef CORVANE_KERNELS_VALUE_TEXT_H_
#define CORVANE_KERNELS_VALUE_TEXT_H_

#include <cstddef>
#include <cstdint>

#include "combine/day_values.h"
#include "kernels/words.h"

namespace corvane {

// The characters a value field (width 6, one implied decimal) takes: at most six.
inline constexpr std::size_t kValueTextMost = 6;

namespace kernels {

// The plain number of a value field's text, scanned: its digits as a whole
// number and the power of ten it lies over. Value = whole / 10^over, negated
// when `negative`; no digit at all reads as +0.0.
struct PlainNumber {
  std::uint32_t whole;
  std::uint32_t over;  // digits after the point, or 1 without one
  bool negative;
  bool digits;  // at least one digit
};

// A value field's characters for read_values: `n` of them (0 to
// kValueTextMost) just before `end`. The 7 bytes before `end` and the one
// at `end` are readable.
struct ValueText {
  const char* end;
  std::size_t n;
};

// The digits of a word whose bytes hold digit values (0-9), the most
// significant in the lowest byte, the others 0 above them: as a whole number.
inline std::uint32_t word_digits(std::uint64_t digits) {
  digits = (digits * 10 + (digits >> 8)) & 0x00FF'00FF'00FF'00FFULL;
  digits = (digits * 100 + (digits >> 16)) & 0x0000'FFFF'0000'FFFFULL;
  return static_cast<std::uint32_t>(digits * 10000 + (digits >> 32));
}

// A data line's first eight bytes with the blanks of its time columns as
// zeros, when that reads them as read_integer_field does: columns 1-7
// digits or blanks, and no blank after a digit of the same field (columns
// 1-2, 3-7). False for any other columns. Byte 8 stays as it is.
inline bool blanks_as_zeros(std::uint64_t word, std::uint64_t* digits) {
  constexpr std::uint64_t kColumns = 0x0080'8080'8080'8080ULL;  // bytes 0-6
  constexpr std::uint64_t kAfterOwn = 0x0080'8080'8000'8000ULL;  // bytes 1, 3-6: the field's byte before is its own
  const std::uint64_t x = word ^ (kOnes * '0');
  const std::uint64_t digit = ~(((x & ~kHighBits) + kOnes * (0x80 - 10)) | x) & kColumns;
  const std::uint64_t b = word ^ (kOnes * ' ');
  const std::uint64_t blank = ~(((b & ~kHighBits) + ~kHighBits) | b) & kColumns;
  if (((digit | blank) != kColumns) | (((digit << 8) & blank & kAfterOwn) != 0)) return false;
  *digits = word | (blank >> 3);  // a blank (0x20) with 0x10 is '0'
  return true;
}

}  // namespace kernels

// Every implementation has
//
//   bool plain_digits(const char* text, std::size_t n, PlainNumber* number);
//
// the common text alone: nothing but digits and at most one point (or no
// character); and
//
//   bool plain_number(const char* text, std::size_t n, PlainNumber* number);
//
// Precondition for both: n is 0 to kValueTextMost and the 8 bytes that end
// with the n-th character are readable (the 8 - n before `text` too).
// The n characters, with blanks after them up to six, are taken when they
// are blanks, then an optional sign, then digits with at most one point and
// no blank among them, then blanks: `number` is set and the answer is true.
// Any other text (a blank among the digits, a tab, a letter, an exponent, a
// second point or sign) answers false. For a text it takes,
// value_of(number) is what read_real_field(window, 6, 1) gives.
//
//   bool read_values(ValueText field2, ValueText field9, ValueText field8,
//                    DayValues* values);
//
// the three value fields of a pair at once: true, with each as
// read_real_field(window, 6, 1) reads it, when every one is plain (blanks,
// an optional sign just before a digit, digits with at most one point, and
// nothing after them); false, with `values` unspecified, for any other text,
// and for some plain ones too (the portable set takes what plain_number takes).

namespace kernels {

// The value of a plain number: one rounded division of exact numbers.
inline double value_of(PlainNumber number) {
  static constexpr double kTens[8] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
  if (!number.digits) return 0.0;
  const double value = static_cast<double>(number.whole) / kTens[number.over];
  return number.negative ? -value : value;
}

}  // namespace kernels
}  // namespace corvane

#endif  // CORVANE_KERNELS_VALUE_TEXT_H_
