#include "fields/numeric_input.h"

namespace corvane {
namespace {

// The numeric field of a window, walked once: it ends at `limit` (the window
// or the width, whichever comes first) or at a comma before that; blanks fill
// it up when the window runs out before the width.
struct FieldText {
  const char* limit;
  bool padded;

  bool ends_at(const char* p) const { return p == limit || *p == ','; }
};

FieldText field_text(FieldWindow window, int width) {
  const std::int64_t w = width < 0 ? 0 : width;
  const std::int64_t available = window.length < 0 ? 0 : window.length;
  return {window.start + (available < w ? available : w), available < w};
}

}  // namespace

FieldWindow field_reach(FieldWindow window, int width) {
  const FieldText field = field_text(window, width);
  const char* end = window.start;
  while (!field.ends_at(end)) ++end;
  return {window.start, static_cast<std::int32_t>(end - window.start)};
}

namespace {

bool is_leading_space(char c) { return c == ' ' || (c >= 9 && c <= 13); }

// Whether the text from p to the end of the field is `word` (lower case) in any case.
bool is_word(const char* p, const char* end, const char* word) {
  for (; p < end; ++p, ++word) {
    if (*word == '\0' || (*p | 0x20) != *word) return false;
  }
  return *word == '\0';
}

// Inf, Infinity or NaN from p on: the word must end the field, so blanks
// that fill the field up after it make it invalid.
void scan_word(const char* p, const FieldText& field, ScannedNumber& number) {
  const char* end = p;
  while (!field.ends_at(end)) ++end;
  if (end == field.limit && field.padded) return;
  if (is_word(p, end, "nan")) {
    number.word = NumberWord::nan;
  } else if (is_word(p, end, "inf") || is_word(p, end, "infinity")) {
    number.word = NumberWord::infinity;
  } else {
    return;
  }
  number.valid = true;
}

// The real field's notation: leading blanks and control spaces, a sign,
// digits with one point and blanks anywhere, then an exponent started by a
// letter or a sign, or one of the words instead of the digits. A comma is no
// part of the notation, so each loop stops at one and the end is checked there.
ScannedNumber scan_real(FieldWindow window, int width) {
  const FieldText field = field_text(window, width);
  const char* const limit = field.limit;
  ScannedNumber number;
  const char* p = window.start;
  while (p != limit && is_leading_space(*p)) ++p;
  if (p != limit && is_sign(*p)) number.negative = *p++ == '-';

  number.mantissa = p;
  for (; p != limit; ++p) {
    const char c = *p;
    if (is_decimal_digit(c)) {
      add_mantissa_digit(number, c);
    } else if (c == '.') {
      if (number.point) return number;
      number.point = true;
    } else if (c != ' ') {
      break;
    }
  }
  number.mantissa_end = p;
  if (field.ends_at(p)) {
    number.valid = true;
    return number;
  }

  const char c = *p;
  if (number.digits == 0 && !number.point && ((c | 0x20) == 'i' || (c | 0x20) == 'n')) {
    scan_word(p, field, number);
    return number;
  }
  bool exponent_negative = false;
  bool exponent_sign = is_sign(c);
  if (exponent_sign) {
    exponent_negative = c == '-';
  } else if (!is_exponent_letter(c)) {
    return number;
  }
  bool exponent_digit = false;
  for (++p; p != limit; ++p) {
    const char e = *p;
    if (is_decimal_digit(e)) {
      exponent_digit = true;
      add_exponent_digit(number.exponent, e);
    } else if (is_sign(e) && !exponent_sign && !exponent_digit) {
      exponent_negative = e == '-';
      exponent_sign = true;
    } else if (e != ' ') {
      break;
    }
  }
  if (!field.ends_at(p)) return number;
  if (exponent_negative) number.exponent = -number.exponent;
  number.valid = true;
  return number;
}

}  // namespace

namespace numeric_detail {

IntegerField read_any_integer_field(FieldWindow window, int width) {
  const FieldText field = field_text(window, width);
  const char* p = window.start;
  while (!field.ends_at(p) && *p == ' ') ++p;
  bool negative = false;
  if (!field.ends_at(p) && is_sign(*p)) negative = *p++ == '-';
  std::int64_t magnitude = 0;
  for (; !field.ends_at(p); ++p) {
    if (*p == ' ') continue;
    if (!is_decimal_digit(*p)) return {0, false};
    magnitude = magnitude * 10 + (*p - '0');
    if (magnitude > 2147483648LL) return {0, false};
  }
  if (!negative && magnitude > 2147483647LL) return {0, false};
  return {static_cast<std::int32_t>(negative ? -magnitude : magnitude), true};
}

}  // namespace numeric_detail

namespace {

// Every field the short paths leave.
inline RealField read_any_real_field(FieldWindow window, int width, int decimals) {
  return to_double(scan_real(window, width), decimals);
}

// Exact powers of ten: every one up to 10^22 is a double.
inline constexpr double kExactTens[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The plain decimal field: blanks, an optional sign, then nothing but digits
// (1 to 15 of them) and at most one point up to the end of its `length`
// characters. Its whole number is exact in a double and so is the power of
// ten it is over (the digits after the point, or `decimals` without one):
// one rounded division is the correctly rounded value. False for any other field.
inline bool read_plain_decimal(const char* p, std::int32_t length, int decimals, RealField* field) {
  std::int32_t k = 0;
  while (k < length && p[k] == ' ') ++k;
  bool negative = false;
  if (k < length && is_sign(p[k])) negative = p[k++] == '-';
  std::uint64_t whole = 0;
  int digits = 0;
  std::int32_t point = -1;
  for (; k < length; ++k) {
    const unsigned digit = static_cast<unsigned char>(p[k]) - unsigned{'0'};
    if (digit <= 9) {
      whole = whole * 10 + digit;
      ++digits;
    } else if (p[k] == '.' && point < 0) {
      point = k;
    } else {
      return false;
    }
  }
  const int fraction = point < 0 ? decimals : static_cast<int>(length - 1 - point);
  if (digits == 0 || digits > 15 || fraction < 0 || fraction > 22) return false;
  const double value = static_cast<double>(whole) / kExactTens[fraction];
  *field = {negative ? -value : value, true};
  return true;
}

// Every field the usual one leaves: the plain decimal one here, out of line,
// so that the usual field pays nothing for it, the others by the full reader.
[[gnu::noinline]] RealField read_short_or_any_real_field(FieldWindow window, int width, int decimals) {
  const std::int32_t length = window.length < width ? window.length : width;
  RealField field;
  if (length >= 1 && length <= 24 && read_plain_decimal(window.start, length, decimals, &field)) return field;
  return read_any_real_field(window, width, decimals);
}

}  // namespace

[[gnu::hot]] RealField read_real_field(FieldWindow window, int width, int decimals) {
  // The usual field: blanks, an optional minus, one to seven digits, a point
  // and one digit, and nothing else up to the end of the field (the window or
  // the width, whichever is shorter). Its value is a whole number of at most
  // 8 digits over ten, which one rounded division gives exactly.
  const std::int32_t length = window.length < width ? window.length : width;
  if (length >= 3 && length <= 16) {
    const char* p = window.start;
    const unsigned last = static_cast<unsigned char>(p[length - 1]) - unsigned{'0'};
    if (p[length - 2] == '.' && last <= 9) {
      int k = 0;
      while (k < length - 2 && p[k] == ' ') ++k;
      const bool negative = p[k] == '-';
      k += negative;
      std::uint32_t whole = 0;
      bool all_digits = k < length - 2 && length - 2 - k <= 7;
      for (; k < length - 2; ++k) {
        const unsigned digit = static_cast<unsigned char>(p[k]) - unsigned{'0'};
        all_digits &= digit <= 9;
        whole = whole * 10 + digit;
      }
      if (all_digits) {
        const double value = static_cast<double>(whole * 10 + last) / 10.0;
        return {negative ? -value : value, true};
      }
    }
  }
  return read_short_or_any_real_field(window, width, decimals);
}

}  // namespace corvane
