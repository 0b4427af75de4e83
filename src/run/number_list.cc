#include "run/number_list.h"

#include <cmath>

#include "fields/decimal_number.h"

namespace corvane {
namespace {

bool is_space(char ch) { return ch == ' ' || ch == '\t'; }
bool ends_value(char ch) { return is_space(ch) || ch == ',' || ch == '/'; }

struct Value {
  ListStatus status = ListStatus::complete;  // complete means a good value
  std::int32_t number = 0;
};

Value bad(ListStatus status) { return {status, 0}; }

// A value: an optional sign, digits, and for a real a point and/or an
// exponent whose letter may be followed by a sign. The first character out of
// place decides between a syntax and a conversion error.
Value parse_value(std::string_view text) {
  ScannedNumber number;
  number.mantissa = text.data();
  number.mantissa_end = text.data() + text.size();
  bool exponent = false, exponent_digit = false, exponent_negative = false;
  for (std::size_t k = 0; k < text.size(); ++k) {
    char ch = text[k];
    if (is_decimal_digit(ch)) {
      if (exponent) {
        exponent_digit = true;
        add_exponent_digit(number.exponent, ch);
      } else {
        add_mantissa_digit(number, ch);
      }
    } else if (ch == '.') {
      if (number.point || exponent) return bad(ListStatus::syntax_error);
      number.point = true;
    } else if (is_exponent_letter(ch)) {
      if (exponent || number.digits == 0) return bad(ListStatus::syntax_error);
      exponent = true;
      number.mantissa_end = text.data() + k;
    } else if (is_sign(ch)) {
      bool starts_exponent = k > 0 && is_exponent_letter(text[k - 1]);
      if (k != 0 && !starts_exponent) return bad(ListStatus::conversion_error);
      (starts_exponent ? exponent_negative : number.negative) = ch == '-';
    } else {
      return bad(ListStatus::syntax_error);
    }
  }
  if (number.digits == 0 || (exponent && !exponent_digit)) return bad(ListStatus::syntax_error);

  if (!number.point && !exponent) {
    // Digits that no longer fit `leading` leave it above the limit as well.
    const std::uint64_t limit = number.negative ? 2147483648ULL : 2147483647ULL;
    if (number.leading > limit) return bad(ListStatus::conversion_error);
    const auto magnitude = static_cast<std::int64_t>(number.leading);
    return {ListStatus::complete, static_cast<std::int32_t>(number.negative ? -magnitude : magnitude)};
  }

  // A real: read correctly rounded, then truncated toward zero.
  if (exponent_negative) number.exponent = -number.exponent;
  number.valid = true;
  const RealField real = to_double(number, 0);
  if (!real.valid) return bad(ListStatus::conversion_error);
  const double whole = std::trunc(real.value);
  if (whole < -2147483648.0 || whole > 2147483647.0) return bad(ListStatus::conversion_error);
  return {ListStatus::complete, static_cast<std::int32_t>(whole)};
}

// Takes one value (or a null when `value` is nullptr); true when the read is complete.
bool take(NumberList& list, const std::int32_t* value) {
  if (value && list.targets[list.taken]) *list.targets[list.taken] = *value;
  ++list.taken;
  return list.taken >= list.wanted;
}

}  // namespace

ListStatus scan_number_line(std::string_view line, NumberList& list) {
  std::size_t i = 0;
  bool comma_is_null = true;  // a comma first on a line, or after a comma, is a null
  for (;;) {
    while (i < line.size() && is_space(line[i])) ++i;
    if (i == line.size()) return ListStatus::more;
    char ch = line[i];
    if (ch == ',') {
      if (comma_is_null && take(list, nullptr)) return ListStatus::complete;
      comma_is_null = true;
      ++i;
      continue;
    }
    if (ch == '/') return ListStatus::complete;

    std::size_t end = i;
    while (end < line.size() && !ends_value(line[end])) ++end;
    std::string_view token = line.substr(i, end - i);
    list.error_at = i;
    list.error_length = token.size();
    i = end;

    std::int64_t copies = 1;
    std::size_t star = token.find('*');
    if (star != std::string_view::npos) {
      std::string_view count = token.substr(0, star);
      if (count.empty()) return ListStatus::syntax_error;
      copies = 0;
      for (char digit : count) {
        if (!is_decimal_digit(digit)) return ListStatus::syntax_error;
        // Copies beyond what a read needs are dropped anyway.
        if (copies < 1000) copies = copies * 10 + (digit - '0');
      }
      if (copies == 0) return ListStatus::syntax_error;
      token.remove_prefix(star + 1);
    }
    if (token.empty()) {
      for (std::int64_t n = 0; n < copies; ++n)
        if (take(list, nullptr)) return ListStatus::complete;
    } else {
      Value value = parse_value(token);
      if (value.status != ListStatus::complete) return value.status;
      for (std::int64_t n = 0; n < copies; ++n)
        if (take(list, &value.number)) return ListStatus::complete;
    }
    comma_is_null = false;
  }
}

}  // namespace corvane
