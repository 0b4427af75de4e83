#include "audit/exports/printed_value.h"

#include <charconv>
#include <cmath>

#include "combine/day_values.h"

namespace corvane::audit::exports {

namespace {

constexpr std::int32_t kMostTenths = 1'000'000'000;

std::string_view field_of(std::string_view line, const DayColumn& column) {
  return line.substr(static_cast<std::size_t>(column.offset), static_cast<std::size_t>(column.width));
}

bool is_nan_text(std::string_view field) {
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  return field.substr(0, 3) == "NaN";
}

// Any other text a field can hold (a subnormal value's "0.E+00" form), read as a number.
std::optional<Tenths> read_other(std::string_view text) {
  double value = 0.0;
  const std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), value);
  if (read.ec != std::errc() || read.ptr != text.data() + text.size()) return std::nullopt;
  const double tenths = std::nearbyint(value * 10.0);
  if (!(std::fabs(tenths) < kMostTenths)) return std::nullopt;
  return Tenths{static_cast<std::int32_t>(tenths)};
}

}  // namespace

std::optional<Tenths> printed_tenths(std::string_view field, QualityFlags& flags) {
  std::size_t at = 0;
  while (at < field.size() && field[at] == ' ') ++at;
  const std::string_view text = field.substr(at);
  // The usual text: [-]digits.digit
  std::size_t k = 0;
  const bool negative = k < text.size() && text[k] == '-';
  if (negative) ++k;
  std::int32_t count = 0;
  const std::size_t first_digit = k;
  while (k < text.size() && text[k] >= '0' && text[k] <= '9' && k - first_digit < 8) count = count * 10 + (text[k++] - '0');
  if (k > first_digit && k + 2 == text.size() && text[k] == '.' && text[k + 1] >= '0' && text[k + 1] <= '9') {
    count = count * 10 + (text[k + 1] - '0');
    return Tenths{negative ? -count : count};
  }
  if (is_nan_text(field)) {
    flags |= not_a_number;
    return std::nullopt;
  }
  if (const std::optional<Tenths> other = text.find('*') == std::string_view::npos ? read_other(text) : std::nullopt)
    return other;
  flags |= does_not_fit;
  return std::nullopt;
}

QualityFlags stamp_flags(std::string_view field) {
  if (is_nan_text(field)) return not_a_number;
  if (field.find('*') != std::string_view::npos) return does_not_fit;
  return 0;
}

PrintedValues printed_values(std::string_view day_line) {
  PrintedValues values;
  if (day_line.size() < static_cast<std::size_t>(kDayTextBytes)) {
    values.flags = does_not_fit;
    return values;
  }
  values.flags = static_cast<QualityFlags>(stamp_flags(field_of(day_line, kDayColumns[0])) |
                                           stamp_flags(field_of(day_line, kDayColumns[1])));
  values.heading = printed_tenths(field_of(day_line, kDayColumns[2]), values.flags);
  values.course = printed_tenths(field_of(day_line, kDayColumns[3]), values.flags);
  values.speed = printed_tenths(field_of(day_line, kDayColumns[4]), values.flags);
  return values;
}

}  // namespace corvane::audit::exports
