#include "fields/numeric_input.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "files/diagnostics.h"

namespace corvane {
namespace {

// The numeric field: `length` characters of the window, then `blanks` blanks.
struct Field {
  const char* text;
  std::int64_t length;
  std::int64_t blanks;
};

Field build_field(FieldWindow window, int width) {
  std::int64_t w = width < 0 ? 0 : width;
  std::int64_t available = window.length < 0 ? 0 : window.length;
  std::int64_t scanned = available < w ? available : w;
  // Fields are a few characters wide: a plain loop beats a call to memchr.
  for (std::int64_t i = 0; i < scanned; ++i) {
    if (window.start[i] == ',') return {window.start, i, 0};
  }
  return {window.start, scanned, w - scanned};
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_sign(char c) { return c == '+' || c == '-'; }

bool is_exponent_letter(char c) {
  switch (c) {
    case 'E': case 'e': case 'D': case 'd': case 'Q': case 'q':
      return true;
    default:
      return false;
  }
}

// Whether the text starts with the lower-case `word`, in any case.
bool starts_with_word(const char* p, const char* end, const char* word) {
  std::size_t n = std::strlen(word);
  if (static_cast<std::size_t>(end - p) < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if ((p[i] | 0x20) != word[i]) return false;
  }
  return true;
}

// Inf, Infinity or NaN: the word must end the field, padding blanks included.
double read_word(const char* p, const char* end, std::int64_t blanks, bool negative) {
  if (blanks == 0) {
    std::ptrdiff_t rest = end - p;
    if (rest == 3 && starts_with_word(p, end, "nan")) return std::bit_cast<double>(0xFFF8000000000000ULL);
    if ((rest == 3 && starts_with_word(p, end, "inf")) || (rest == 8 && starts_with_word(p, end, "infinity"))) {
      double infinity = std::bit_cast<double>(0x7FF0000000000000ULL);
      return negative ? -infinity : infinity;
    }
  }
  fail_internal_read();
}

// Significant digits kept before the rest only counts as "nonzero or not";
// decimal halfway points between doubles never need more than 767.
constexpr int kKeptDigits = 780;
constexpr std::int64_t kExponentCap = 1'000'000'000;

// Up to 15 digits are exact in a double, and so are the powers of ten up to 10^22.
constexpr int kExactDigits = 15;
constexpr int kExactPower = 22;
constexpr double kPowersOfTen[kExactPower + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The usual field, in one pass over at most 15 characters of the window:
// blanks, an optional sign, then digits with at most one point among them and
// blanks anywhere, up to the end of the field or a comma. Gives the value
// read_real_field would and returns true; returns false for every other field
// (the full reader then decides).
bool read_plain_real(FieldWindow window, int width, int decimals, double* value) {
  const int length = window.length < width ? window.length : width;
  if (length > kExactDigits) return false;
  const char* p = window.start;
  const char* const end = p + (length > 0 ? length : 0);
  while (p < end && *p == ' ') ++p;
  bool negative = false;
  if (p < end && is_sign(*p)) {
    negative = *p == '-';
    ++p;
  }
  // No more than 15 digits fit the window, so the mantissa is exact.
  std::uint64_t mantissa = 0;
  int digits = 0;
  int before_point = -1;  // digits before the point, once there is one
  for (; p < end; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (digit <= 9) {
      mantissa = mantissa * 10 + digit;
      ++digits;
    } else if (*p == '.' && before_point < 0) {
      before_point = digits;
    } else if (*p == ',') {
      break;
    } else if (*p != ' ') {
      return false;
    }
  }
  if (digits == 0) {
    *value = 0.0;
  } else if (mantissa == 0) {
    *value = negative ? -0.0 : 0.0;
  } else {
    const std::int64_t power = before_point < 0 ? -static_cast<std::int64_t>(decimals) : before_point - digits;
    if (power < -kExactPower || power > kExactPower) return false;
    const double m = static_cast<double>(mantissa);
    const double v = power < 0 ? m / kPowersOfTen[-power] : m * kPowersOfTen[power];
    *value = negative ? -v : v;
  }
  return true;
}

}  // namespace

namespace numeric_detail {

std::int32_t read_any_integer_field(FieldWindow window, int width) {
  Field field = build_field(window, width);
  const char* p = field.text;
  const char* end = p + field.length;
  while (p < end && *p == ' ') ++p;
  bool negative = false;
  if (p < end && is_sign(*p)) {
    negative = *p == '-';
    ++p;
  }
  std::int64_t magnitude = 0;
  for (; p < end; ++p) {
    if (*p == ' ') continue;
    if (!is_digit(*p)) fail_internal_read();
    magnitude = magnitude * 10 + (*p - '0');
    if (magnitude > 2147483648LL) fail_internal_read();
  }
  if (!negative && magnitude > 2147483647LL) fail_internal_read();
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace numeric_detail

namespace {

// Every field read_plain_real leaves: kept apart so that the plain one stays short.
[[gnu::noinline]] double read_any_real(Field field, int decimals) {
  const char* p = field.text;
  const char* end = p + field.length;
  while (p < end && (*p == ' ' || (*p >= 9 && *p <= 13))) ++p;
  bool negative = false;
  if (p < end && is_sign(*p)) {
    negative = *p == '-';
    ++p;
  }

  // Mantissa: significant digits go to `digits` (one spare place for a sticky
  // digit, then room for the exponent).
  char digits[kKeptDigits + 32];
  int kept = 0;
  std::uint64_t mantissa = 0;  // the first kExactDigits significant digits
  std::int64_t dropped = 0;
  bool dropped_nonzero = false;
  bool any_digit = false;
  bool point = false;
  std::int64_t after_point = 0;
  for (; p < end; ++p) {
    char c = *p;
    if (c == ' ') continue;
    if (is_digit(c)) {
      any_digit = true;
      if (point) ++after_point;
      if (kept == 0 && c == '0') continue;
      if (kept < kKeptDigits) {
        digits[kept++] = c;
        if (kept <= kExactDigits) mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
      } else {
        ++dropped;
        dropped_nonzero |= c != '0';
      }
    } else if (c == '.') {
      if (point) fail_internal_read();
      point = true;
    } else {
      break;
    }
  }

  std::int64_t exponent = 0;
  if (p < end) {
    char c = *p;
    if (!any_digit && !point && ((c | 0x20) == 'i' || (c | 0x20) == 'n')) {
      return read_word(p, end, field.blanks, negative);
    }
    bool exponent_negative = false;
    bool signed_exponent = false;
    if (is_sign(c)) {
      exponent_negative = c == '-';
      signed_exponent = true;
    } else if (!is_exponent_letter(c)) {
      fail_internal_read();
    }
    bool exponent_digit = false;
    for (++p; p < end; ++p) {
      c = *p;
      if (c == ' ') continue;
      if (is_digit(c)) {
        exponent_digit = true;
        if (exponent < kExponentCap) exponent = exponent * 10 + (c - '0');
      } else if (is_sign(c) && !signed_exponent && !exponent_digit) {
        exponent_negative = c == '-';
        signed_exponent = true;
      } else {
        fail_internal_read();
      }
    }
    if (exponent_negative) exponent = -exponent;
  }

  if (!any_digit) return 0.0;
  if (kept == 0) return negative ? -0.0 : 0.0;

  // The value is digits * 10^power and lies below 10^magnitude.
  std::int64_t power = exponent - (point ? after_point : decimals) + dropped;
  if (kept <= kExactDigits && power >= -kExactPower && power <= kExactPower) {
    // Both factors are exact doubles, so one rounded operation gives the
    // correctly rounded value.
    double m = static_cast<double>(mantissa);
    double value = power < 0 ? m / kPowersOfTen[-power] : m * kPowersOfTen[power];
    return negative ? -value : value;
  }
  std::int64_t magnitude = kept + power;
  if (magnitude > 310) fail_internal_read();
  double value = 0.0;
  if (magnitude >= -330) {
    int length = kept;
    if (dropped_nonzero) {
      // Stands for the dropped digits: enough to break a tie the right way.
      digits[length++] = '1';
      --power;
    }
    digits[length++] = 'e';
    char* exponent_end = std::to_chars(digits + length, digits + sizeof digits, power).ptr;
    auto [stop, error] = std::from_chars(digits, exponent_end, value);
    if (error == std::errc::result_out_of_range) {
      if (magnitude > 0) fail_internal_read();
      value = 0.0;
    } else if (error != std::errc() || stop != exponent_end) {
      fail_internal_read();
    }
    if (std::isinf(value)) fail_internal_read();
  }
  return negative ? -value : value;
}

}  // namespace

[[gnu::hot]] double read_real_field(FieldWindow window, int width, int decimals) {
  double plain;
  if (read_plain_real(window, width, decimals, &plain)) return plain;
  return read_any_real(build_field(window, width), decimals);
}

}  // namespace corvane
