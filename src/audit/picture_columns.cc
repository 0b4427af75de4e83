#include "audit/picture_columns.h"

#include <cmath>
#include <cstddef>

namespace corvane::audit {
namespace {

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

// Powers of ten for up to 18 decimals: the fields of a day line have 1 or 6.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                   1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};

double read_fixed(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  std::uint64_t digits = 0;
  int count = 0;
  int decimals = -1;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && decimals < 0) {
      decimals = 0;
      continue;
    }
    if (c < '0' || c > '9' || count == 18) return kNotANumber;
    digits = digits * 10 + static_cast<unsigned>(c - '0');
    ++count;
    if (decimals >= 0) ++decimals;
  }
  if (count == 0) return kNotANumber;
  const double value = static_cast<double>(digits) / kPowersOfTen[decimals < 0 ? 0 : decimals];
  return negative ? -value : value;
}

}  // namespace

DayLineValues read_day_line(std::string_view line) {
  auto field = [&](std::size_t column, std::size_t width) {
    return column - 1 + width <= line.size() ? read_fixed(line.substr(column - 1, width)) : kNotANumber;
  };
  return {field(1, 10), field(12, 10), field(23, 6), field(30, 6), field(37, 6)};
}

void DayColumns::add(int day, const DayLineValues& values, bool after_gap) {
  ++pairs;
  // Negated so that NaN falls outside too.
  const double fraction = values.primary_time - day;
  if (!(fraction >= 0 && fraction < 1)) {
    ++outside;
    return;
  }
  int column = static_cast<int>(fraction * kPictureColumns);
  if (column >= kPictureColumns) column = kPictureColumns - 1;  // a fraction just below 1
  if (after_gap) gap_before.set(static_cast<std::size_t>(column));
  const double skew = (values.secondary_time - values.primary_time) * 86400;
  const double by_series[kSeriesCount] = {values.heading, values.course, values.speed, skew};
  for (int s = 0; s < kSeriesCount; ++s) {
    if (std::isfinite(by_series[s])) series[s][column].add(static_cast<float>(by_series[s]));
  }
}

}  // namespace corvane::audit
