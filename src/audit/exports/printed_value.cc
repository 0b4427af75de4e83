#include "audit/exports/printed_value.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "fields/fixed_output.h"

namespace corvane::audit::exports {

namespace {

constexpr int kValueWidth = 6;
constexpr int kValueDecimals = 1;
constexpr int kStampWidth = 10;
constexpr int kStampDecimals = 6;

bool has_asterisks(const char* text, int width) {
  return std::memchr(text, '*', static_cast<std::size_t>(width)) != nullptr;
}

}  // namespace

std::optional<double> printed_value(double value, QualityFlags& flags) {
  if (std::isnan(value)) {
    flags |= not_a_number;
    return std::nullopt;
  }
  char text[kValueWidth];
  format_fixed(value, kValueWidth, kValueDecimals, text);
  if (has_asterisks(text, kValueWidth)) {
    flags |= does_not_fit;
    return std::nullopt;
  }
  const char* first = text;
  const char* const last = text + kValueWidth;
  while (first != last && *first == ' ') ++first;
  double printed = 0.0;
  const std::from_chars_result read = std::from_chars(first, last, printed);
  if (read.ec != std::errc() || read.ptr != last) {  // no text of the day line is like this
    flags |= does_not_fit;
    return std::nullopt;
  }
  return printed;
}

QualityFlags stamp_flags(double stamp) {
  char text[kStampWidth];
  format_fixed(stamp, kStampWidth, kStampDecimals, text);
  if (std::isnan(stamp)) return not_a_number;
  if (has_asterisks(text, kStampWidth)) return does_not_fit;
  return 0;
}

PrintedValues printed_values(const DayValues& v) {
  PrintedValues values;
  values.flags = static_cast<QualityFlags>(stamp_flags(v.primary_stamp) | stamp_flags(v.secondary_stamp));
  values.heading = printed_value(v.secondary_field2, values.flags);
  values.course = printed_value(v.primary_field9, values.flags);
  values.speed = printed_value(v.primary_field8, values.flags);
  return values;
}

}  // namespace corvane::audit::exports
