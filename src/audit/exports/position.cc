/*
 * Reads positions from navigation records. comma_field cuts one comma-separated field out of a
 * line and ignores commas in the first six columns. decimal_degrees checks the hemisphere letter
 * and that the number holds only digits and at most one point. It then splits ddmm.mmmm into
 * degrees and minutes and bounds the result for each axis.
 */
#include "audit/exports/position.h"

#include <charconv>
#include <cmath>

namespace corvane::audit::exports {

namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// A hemisphere letter's sign for `axis`: +1, -1, or 0 when it is none.
int hemisphere_sign(std::string_view hemisphere, Axis axis) {
  if (hemisphere.size() != 1) return 0;
  const char letter = hemisphere.front();
  if (axis == Axis::latitude) return letter == 'N' ? 1 : letter == 'S' ? -1 : 0;
  return letter == 'E' ? 1 : letter == 'W' ? -1 : 0;
}

bool plain_decimal(std::string_view text) {
  if (text.empty()) return false;
  int points = 0;
  for (const char c : text) {
    if (c == '.') {
      ++points;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return points <= 1 && text != ".";
}

}  // namespace

std::optional<double> decimal_degrees(std::string_view degrees_minutes, std::string_view hemisphere, Axis axis) {
  const int sign = hemisphere_sign(trimmed(hemisphere), axis);
  const std::string_view text = trimmed(degrees_minutes);
  // Because plain_decimal refuses signs, exponents and words such as "nan", from_chars only ever
  // sees digits and a point.
  if (sign == 0 || !plain_decimal(text)) return std::nullopt;
  double value = 0.0;
  const std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), value);
  if (read.ec != std::errc() || read.ptr != text.data() + text.size()) return std::nullopt;
  // For example, "5412.3000" gives value 5412.3, degrees 54 and minutes 12.3, so the result is
  // 54.205.
  const double degrees = std::floor(value / 100.0);
  const double minutes = value - degrees * 100.0;
  if (minutes >= 60.0) return std::nullopt;
  const double result = degrees + minutes / 60.0;
  if (result > (axis == Axis::latitude ? 90.0 : 180.0)) return std::nullopt;
  return sign * result;
}

std::optional<std::string_view> comma_field(std::string_view line, int field) {
  constexpr std::size_t kFirstCommaColumn = 7;  // columns from 1
  if (field < 2) return std::nullopt;
  // The search for comma 1 starts at index 6, which is column 7, so "012345,x" counts its column-7
  // comma as comma 1.
  std::size_t start = kFirstCommaColumn - 1;
  for (int comma = 1; comma < field; ++comma) {
    const std::size_t at = start < line.size() ? line.find(',', start) : std::string_view::npos;
    if (at == std::string_view::npos) return std::nullopt;
    start = at + 1;
  }
  const std::size_t end = line.find(',', start);
  // With no later comma the field runs to the end of the line; two adjacent commas give an empty
  // view, not nullopt.
  return line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

}  // namespace corvane::audit::exports
