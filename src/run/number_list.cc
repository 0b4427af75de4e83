#include "run/number_list.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace corvane {
namespace {

bool is_space(char ch) { return ch == ' ' || ch == '\t'; }
bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }
bool ends_value(char ch) { return is_space(ch) || ch == ',' || ch == '/'; }
bool is_exponent_letter(char ch) {
  switch (ch) {
    case 'E': case 'e': case 'D': case 'd': case 'Q': case 'q': return true;
    default: return false;
  }
}

struct Value {
  ListStatus status = ListStatus::complete;  // complete means a good value
  std::int32_t number = 0;
};

Value bad(ListStatus status) { return {status, 0}; }

// A value: an optional sign, digits, and for a real a point and/or an exponent.
Value parse_value(std::string_view text) {
  bool mantissa_digit = false, point = false, exponent = false, exponent_digit = false;
  for (std::size_t k = 0; k < text.size(); ++k) {
    char ch = text[k];
    if (is_digit(ch)) {
      (exponent ? exponent_digit : mantissa_digit) = true;
    } else if (ch == '.') {
      if (point || exponent) return bad(ListStatus::syntax_error);
      point = true;
    } else if (is_exponent_letter(ch)) {
      if (exponent || !mantissa_digit) return bad(ListStatus::syntax_error);
      exponent = true;
    } else if (ch == '+' || ch == '-') {
      bool starts_exponent = k > 0 && is_exponent_letter(text[k - 1]);
      if (k != 0 && !starts_exponent) return bad(ListStatus::conversion_error);
    } else {
      return bad(ListStatus::syntax_error);
    }
  }
  if (!mantissa_digit || (exponent && !exponent_digit)) return bad(ListStatus::syntax_error);

  if (!point && !exponent) {
    bool negative = text[0] == '-';
    std::size_t k = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    std::int64_t magnitude = 0;
    for (; k < text.size(); ++k) {
      magnitude = magnitude * 10 + (text[k] - '0');
      if (magnitude > 2147483648LL) return bad(ListStatus::conversion_error);
    }
    if (!negative && magnitude > 2147483647LL) return bad(ListStatus::conversion_error);
    return {ListStatus::complete, static_cast<std::int32_t>(negative ? -magnitude : magnitude)};
  }

  // A real: read it correctly rounded, then truncate toward zero.
  std::string clean(text);
  for (char& ch : clean)
    if (is_exponent_letter(ch)) ch = 'e';
  double real = std::strtod(clean.c_str(), nullptr);
  if (!std::isfinite(real)) return bad(ListStatus::conversion_error);
  double whole = std::trunc(real);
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
        if (!is_digit(digit)) return ListStatus::syntax_error;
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
