#include "fields/decimal_number.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <system_error>

namespace corvane {
namespace {

// Significant digits handed to the correctly rounded conversion; the rest
// only counts as "nonzero or not". Decimal halfway points between doubles
// never need more than 767.
constexpr int kKeptDigits = 780;

RealField with_sign(const ScannedNumber& number, double magnitude) {
  return {number.negative ? -magnitude : magnitude, true};
}

// Any digit count and power: the digits go to std::from_chars.
RealField from_digits(const ScannedNumber& number, std::int64_t power) {
  // The significant digits: from the first nonzero one on.
  char text[kKeptDigits + 32];  // the digits, one sticky digit, then the exponent
  int kept = 0;
  std::int64_t significant = 0;
  bool dropped_nonzero = false;
  for (const char* p = number.mantissa; p < number.mantissa_end; ++p) {
    if (!is_decimal_digit(*p) || (significant == 0 && *p == '0')) continue;
    ++significant;
    if (kept < kKeptDigits) {
      text[kept++] = *p;
    } else {
      dropped_nonzero |= *p != '0';
    }
  }
  const std::int64_t magnitude = significant + power;  // the value lies below 10^magnitude
  if (magnitude > 310) return {0.0, false};
  if (magnitude < -330) return with_sign(number, 0.0);
  std::int64_t kept_power = power + (significant - kept);
  if (dropped_nonzero) {
    // Stands for the dropped digits: enough to break a tie the right way.
    text[kept++] = '1';
    --kept_power;
  }
  text[kept++] = 'e';
  char* const end = std::to_chars(text + kept, text + sizeof text, kept_power).ptr;
  double value = 0.0;
  const auto [stop, error] = std::from_chars(text, end, value);
  if (error == std::errc::result_out_of_range) {
    if (magnitude > 0) return {0.0, false};
    value = 0.0;
  } else if (error != std::errc() || stop != end || std::isinf(value)) {
    return {0.0, false};
  }
  return with_sign(number, value);
}

}  // namespace

RealField to_double_in_full(const ScannedNumber& number, int decimals) {
  if (!number.valid) return {0.0, false};
  switch (number.word) {
    case NumberWord::infinity: return with_sign(number, std::bit_cast<double>(0x7FF0000000000000ULL));
    case NumberWord::nan: return {std::bit_cast<double>(0xFFF8000000000000ULL), true};
    case NumberWord::none: break;
  }
  if (number.digits == 0) return {0.0, true};
  if (number.leading == 0 && !number.truncated) return with_sign(number, 0.0);
  return from_digits(number, number.exponent - (number.point ? number.after_point : decimals));
}

}  // namespace corvane
