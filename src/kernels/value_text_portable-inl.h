// A value field's text in a 64-bit word, its last character in the top byte:
// the bytes' kinds as marks, then the digits weighed in a few multiplies.
#ifndef CORVANE_KERNELS_VALUE_TEXT_PORTABLE_INL_H_
#define CORVANE_KERNELS_VALUE_TEXT_PORTABLE_INL_H_

#include <bit>

#include "fields/numeric_input.h"
#include "kernels/value_text.h"
#include "kernels/words.h"

namespace corvane::kernels::portable {

inline bool plain_digits(const char* text, std::size_t n, PlainNumber* number) {
  if (n == 0) {
    *number = {0, 1, false, false};
    return true;
  }
  // The field in the word's top n bytes; the bytes below it 0, which count as
  // leading zeros once each byte is less '0'.
  const std::uint64_t field = ~std::uint64_t{0} << (8 * (8 - n));
  const std::uint64_t x = load_word(text + n - 8);
  const std::uint64_t t = (x ^ (kOnes * '0')) & field;
  const std::uint64_t marked = (((t & ~kHighBits) + kOnes * (0x80 - 10)) | t) & kHighBits;
  if (marked == 0) {
    *number = {word_digits(t), 1, false, true};
    return true;
  }
  const int at = std::countr_zero(marked) & ~7;
  if ((marked & (marked - 1)) == 0 && ((t >> at) & 0xFF) == ('.' ^ '0')) {
    const std::uint64_t before = (std::uint64_t{1} << at) - 1;
    const std::uint64_t rest = t ^ (std::uint64_t{'.' ^ '0'} << at);
    *number = {word_digits(((rest & before) << 8) | (rest & ~before)), static_cast<std::uint32_t>(7 - at / 8),
               false, true};
    return true;
  }
  return false;
}

inline bool plain_number(const char* text, std::size_t n, PlainNumber* number) {
  if (plain_digits(text, n, number)) return true;
  std::uint64_t field = ~std::uint64_t{0} << (8 * (8 - n));
  std::uint64_t x = load_word(text + n - 8);
  // Blanks at the end count for nothing: the text moved up over them.
  const std::uint64_t filled = ~bytes_equal(x, ' ') & field & kHighBits;
  if (filled == 0) {
    *number = {0, 1, false, false};
    return true;
  }
  const int trailing = std::countl_zero(filled) & ~7;
  x <<= trailing;
  field <<= trailing;
  std::uint64_t digits = (x ^ (kOnes * '0')) & field;
  // 0x80 in each byte that is no digit (exactly), and in the point's.
  const std::uint64_t others = (((digits & ~kHighBits) + kOnes * (0x80 - 10)) | digits) & kHighBits;
  const std::uint64_t point = bytes_equal(x, '.') & field;
  const std::uint64_t rest = others & ~point;
  if ((point & (point - 1)) != 0) return false;
  bool negative = false;
  std::size_t first = 8 - n + static_cast<std::size_t>(trailing) / 8;  // the number's first byte
  if (rest != 0) {
    // The last blank or sign: blanks before it, digits and the point after it.
    const std::size_t head = static_cast<std::size_t>(63 - std::countl_zero(rest)) / 8;
    const std::uint64_t below = low_bytes_mask(head);
    const unsigned char mark = static_cast<unsigned char>(x >> (8 * head));
    if ((((x ^ kBlanks) & below & field) | (point & below)) != 0) return false;
    if (mark != ' ' && mark != '-' && mark != '+') return false;
    if (head == 7) {  // a sign alone
      *number = {0, 1, false, false};
      return true;
    }
    negative = mark == '-';
    first = head + 1;
    digits &= ~(below | (std::uint64_t{0xFF} << (8 * head)));
  }
  std::uint32_t over = 1;
  bool any = true;
  if (point != 0) {
    // The point taken out: the bytes before it move up one.
    const std::size_t at = lowest_byte(point);
    const std::uint64_t before = low_bytes_mask(at);
    digits = (digits & ~(before | (std::uint64_t{0xFF} << (8 * at)))) | ((digits & before) << 8);
    over = static_cast<std::uint32_t>(7 - at);
    any = first != 7;  // a lone point holds no digit
  }
  *number = {word_digits(digits), over, negative && any, any};
  return true;
}

namespace value_detail {

// One field as read_values reads it: the usual field after blanks or a sign
// in a few steps (as read_value_field does), every other text plain_number's.
inline bool read_value(ValueText field, double* value) {
  const std::size_t n = field.n;
  if constexpr (std::endian::native == std::endian::little) {
    if (n >= 3) {
      const FieldWindow window = {field.end - n, static_cast<std::int32_t>(n)};
      const std::uint64_t x = numeric_detail::value_field_word(window, static_cast<std::uint32_t>(n));
      const std::uint64_t others = numeric_detail::value_field_others(x);
      if (others == 0) {
        *value = numeric_detail::value_field_value(x);
        return true;
      }
      if ((others & 0x8080'8000'0000'0000ULL) == 0) {
        // Digits, a point and a digit after blanks, or after blanks and a sign.
        const int above = std::countl_zero(others);
        const std::uint64_t head_bytes = ~std::uint64_t{0} >> above;
        const std::uint64_t head = x & head_bytes;
        const double v = numeric_detail::value_field_value(x & ~head_bytes);
        const std::uint64_t blanks =
            0x1010'1010'1010'1010ULL & (head_bytes >> 8) & numeric_detail::field_bytes(static_cast<std::uint32_t>(n));
        if ((head & 0xEFEF'EFEF'EFEF'EFEFULL) == 0 || head == (blanks | (std::uint64_t{'+' ^ '0'} << 56) >> above)) {
          *value = v;
          return true;
        }
        if (head == (blanks | (std::uint64_t{'-' ^ '0'} << 56) >> above)) {
          *value = -v;
          return true;
        }
      }
    }
  }
  PlainNumber number;
  if (!plain_number(field.end - n, n, &number)) return false;
  *value = value_of(number);
  return true;
}

}  // namespace value_detail

inline bool read_values(ValueText field2, ValueText field9, ValueText field8, DayValues* values) {
  // All three read, without a branch between them.
  return (int{value_detail::read_value(field2, &values->secondary_field2)} &
          int{value_detail::read_value(field9, &values->primary_field9)} &
          int{value_detail::read_value(field8, &values->primary_field8)}) != 0;
}

}  // namespace corvane::kernels::portable

#endif  // CORVANE_KERNELS_VALUE_TEXT_PORTABLE_INL_H_
