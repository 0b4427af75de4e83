/*
 * Recovers the heading, course and speed as the day line prints them, counted in whole tenths, and
 * collects quality flags. A value that fits its (6,1) column plainly is taken from its rounded
 * units. Otherwise printed_tenths reads the line's own text. The two stamps add only flags. The
 * overload without a line asks the chosen kernel first and composes a line only when the kernel
 * answers undecided.
 */
#include "audit/exports/printed_value.h"

#include <charconv>
#include <cmath>

#include "combine/day_line.h"
#include "combine/day_values.h"
#include "fields/fixed_shapes.h"
#include "files/connection_numbers.h"

namespace corvane::audit::exports {

namespace {

constexpr std::int32_t kMostTenths = 1'000'000'000;

constexpr bool shaped(const DayColumn& c, int width, int decimals) {
  return c.width == width && c.decimals == decimals;
}
// These checks tie the field reading below to the column shapes, so a change of width or decimals
// in kDayColumns stops the build.
static_assert(shaped(kDayColumns[0], 10, 6) && shaped(kDayColumns[1], 10, 6), "two stamps of (10, 6)");
static_assert(shaped(kDayColumns[2], 6, 1) && shaped(kDayColumns[3], 6, 1) && shaped(kDayColumns[4], 6, 1),
              "three values of (6, 1)");

std::string_view field_of(std::string_view line, const DayColumn& column) {
  return line.substr(static_cast<std::size_t>(column.offset), static_cast<std::size_t>(column.width));
}

bool has_asterisk(std::string_view field) {
  for (const char c : field) {
    if (c == '*') return true;
  }
  return false;
}

bool is_nan_text(std::string_view field) {
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  return field.size() >= 3 && field[0] == 'N' && field[1] == 'a' && field[2] == 'N';
}

// Any other text a field can hold (a subnormal value's "0.E+00" form), read as a number.
std::optional<Tenths> read_other(std::string_view text) {
  double value = 0.0;
  const std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), value);
  if (read.ec != std::errc() || read.ptr != text.data() + text.size()) return std::nullopt;
  const double tenths = std::nearbyint(value * 10.0);
  // The comparison is written negated so that a NaN or infinity, which from_chars can read, is
  // refused as well.
  if (!(std::fabs(tenths) < kMostTenths)) return std::nullopt;
  return Tenths{static_cast<std::int32_t>(tenths)};
}

// The usual text, read from its end: blanks, an optional '-', digits, '.' and one digit.
std::optional<Tenths> usual_tenths(std::string_view field) {
  const std::size_t n = field.size();
  // Worked example: " 123.4" starts at 4, then adds 30, 200 and 1000 for 1234 tenths; "-12.5"
  // becomes -125.
  if (n < 3 || field[n - 2] != '.' || field[n - 1] < '0' || field[n - 1] > '9') return std::nullopt;
  std::int32_t count = field[n - 1] - '0';
  std::int32_t scale = 10;
  std::size_t k = n - 2;
  // At most eight digits are read before the point, so count stays below 10^9; a ninth digit
  // leaves k nonzero and the text is refused.
  for (int digits = 0; k > 0 && field[k - 1] >= '0' && field[k - 1] <= '9' && digits < 8; ++digits, scale *= 10)
    count += (field[--k] - '0') * scale;
  if (k == n - 2) return std::nullopt;  // no digit before the point
  if (k > 0 && field[k - 1] == '-') {
    count = -count;
    --k;
  }
  while (k > 0 && field[k - 1] == ' ') --k;
  if (k != 0) return std::nullopt;
  return Tenths{count};
}

}  // namespace

std::optional<Tenths> printed_tenths(std::string_view field, QualityFlags& flags) {
  if (const std::optional<Tenths> usual = usual_tenths(field)) return usual;
  if (is_nan_text(field)) {
    flags |= not_a_number;
    return std::nullopt;
  }
  std::size_t at = 0;
  while (at < field.size() && field[at] == ' ') ++at;
  const std::string_view text = field.substr(at);
  if (const std::optional<Tenths> other = has_asterisk(text) ? std::nullopt : read_other(text))
    return other;
  flags |= does_not_fit;
  return std::nullopt;
}

QualityFlags stamp_flags(std::string_view field) {
  if (has_asterisk(field)) return does_not_fit;
  return is_nan_text(field) ? not_a_number : 0;
}

PrintedValues printed_values(const DayValues& values, std::string_view day_line) {
  PrintedValues printed;
  // A line too short to hold the columns leaves every value empty, with only does_not_fit set.
  if (day_line.size() < static_cast<std::size_t>(kDayTextBytes)) {
    printed.flags = does_not_fit;
    return printed;
  }
  QualityFlags& flags = printed.flags;
  for (const DayColumn& c : {kDayColumns[0], kDayColumns[1]}) {
    const double x = values.*c.value;
    // A stamp's text is inspected only when plain_or_zero says its number did not print plainly.
    if (!fixed::plain_or_zero<10, 6>(fixed::signed_units<6>(x), x)) flags |= stamp_flags(field_of(day_line, c));
  }
  std::optional<Tenths>* const into[] = {&printed.heading, &printed.course, &printed.speed};
  for (int k = 0; k < 3; ++k) {
    const DayColumn& c = kDayColumns[2 + k];
    const double x = values.*c.value;
    // When plain_or_zero accepts the units they are the printed value; otherwise the printed text
    // decides, and it may add a flag.
    const std::int32_t units = fixed::signed_units<1>(x);
    *into[k] = fixed::plain_or_zero<6, 1>(units, x) ? std::optional<Tenths>(Tenths{units})
                                                    : printed_tenths(field_of(day_line, c), flags);
  }
  return printed;
}

PrintedValues printed_values(const DayValues& values) {
  DayUnits u;
  // When the kernel decides, the values come straight from its units and no flag is set; only
  // undecided values pay for composing a line.
  if (kernels::chosen::day_units(values, &u) != DayTexts::undecided) [[likely]] {
    PrintedValues printed;
    printed.heading = Tenths{u.units[2]};
    printed.course = Tenths{u.units[3]};
    printed.speed = Tenths{u.units[4]};
    return printed;
  }
  char image[kDayImageRoom];
  OutputLine composed(kDayConnection);
  return printed_values(values, day_line_text(image, composed, values).substr(0, kDayTextBytes));
}

}  // namespace corvane::audit::exports
