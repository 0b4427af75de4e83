// The day line: two time stamps and three values in fixed columns.
#ifndef CORVANE_COMBINE_DAY_LINE_H_
#define CORVANE_COMBINE_DAY_LINE_H_

#include <cstdint>
#include <cstring>
#include <string_view>

#include "combine/day_values.h"
#include "fields/output_line.h"
#include "kernels/kernels.h"

namespace corvane {

// The fields as kDayColumns places them, each with the blank after it.
inline void compose_day_line(OutputLine& line, const DayValues& v) {
  for (const DayColumn& c : kDayColumns) {
    line.put_fixed(v.*c.value, c.width, c.decimals);
    line.skip_positions(1);
  }
}

// Room for compose_day_image: its last store reaches no further than this.
inline constexpr int kDayImageRoom = 48;
static_assert(kDayImageRoom >= kDayColumns[kDayColumnCount - 1].offset + 8, "the last value's store of 8 bytes");

namespace day_image {

// The units one value at a time, as signed_units rounds them; false when a
// value has no plain number text (see plain_or_zero). The reference for
// kernels::chosen::day_units, and what settles the lines it leaves.
inline bool units_one_by_one(const DayValues& v, DayUnits* u) {
  constexpr DayColumn kTime = kTimeColumn;
  constexpr DayColumn kValue = kValueColumn;
  using fixed::plain_or_zero;
  using fixed::signed_units;
  const std::int32_t t0 = signed_units<kTime.decimals>(v.primary_stamp);
  const std::int32_t t1 = signed_units<kTime.decimals>(v.secondary_stamp);
  const std::int32_t v0 = signed_units<kValue.decimals>(v.secondary_field2);
  const std::int32_t v1 = signed_units<kValue.decimals>(v.primary_field9);
  const std::int32_t v2 = signed_units<kValue.decimals>(v.primary_field8);
  if (!(plain_or_zero<kTime.width, kTime.decimals>(t0, v.primary_stamp) &&
        plain_or_zero<kTime.width, kTime.decimals>(t1, v.secondary_stamp) &&
        plain_or_zero<kValue.width, kValue.decimals>(v0, v.secondary_field2) &&
        plain_or_zero<kValue.width, kValue.decimals>(v1, v.primary_field9) &&
        plain_or_zero<kValue.width, kValue.decimals>(v2, v.primary_field8)))
    return false;
  const std::int32_t all[5] = {t0, t1, v0, v1, v2};
  std::memcpy(u->units, all, sizeof all);
  return true;
}

// The texts below (fixed::positive_time_text, positive_value_text and
// signed_value_text) are written for time stamps of (10, 6) and values of
// (6, 1).
static_assert(kTimeColumn.width == 10 && kTimeColumn.decimals == 6 && kValueColumn.width == 6 &&
                  kValueColumn.decimals == 1,
              "the day image's positive texts follow kDayColumns' widths and decimals");

// Whether plain units are DayTexts::positive.
inline bool positive(const DayUnits& u) {
  constexpr auto kDay = static_cast<std::int32_t>(fixed::kPowersOfTen[kTimeColumn.decimals]);
  return (u.units[0] >= kDay) & (u.units[1] >= kDay) & (u.units[2] > 0) & (u.units[3] > 0) & (u.units[4] > 0);
}

// Both time stamps as positive() takes them.
inline bool positive_times(const DayUnits& u) {
  constexpr auto kDay = static_cast<std::int32_t>(fixed::kPowersOfTen[kTimeColumn.decimals]);
  return (u.units[0] >= kDay) & (u.units[1] >= kDay);
}

// Stores the first kCount bytes of `text`, the low byte first.
template <int kCount>
[[gnu::always_inline]] inline void put(std::uint64_t text, char* out) {
  fixed::put_bytes<kCount>(text, out);
}

// The magnitude of signed units, and 64 for a minus sign, else 0 (see plain_text).
struct Split {
  std::uint64_t magnitude;
  std::uint64_t lead;
};

[[gnu::always_inline]] inline Split split(std::int32_t units) {
  const auto bits = static_cast<std::uint32_t>(units);
  const std::uint32_t sign = 0u - (bits >> 31);  // 0 or all ones
  return {(bits ^ sign) - sign, sign & 64};
}

// A time stamp's 10 characters and the blank after it; the store reaches one
// byte past the blank, which the next field overwrites.
[[gnu::always_inline]] inline void put_time(std::int32_t units, char* out) {
  const Split s = split(units);
  const fixed::Image text = fixed::plain_text<kTimeColumn.width, kTimeColumn.decimals>(s.magnitude, s.lead);
  put<8>(text.head, out);
  put<4>(text.tail | std::uint64_t{' '} << 16, out + 8);
}

// The two bytes after a value's text, `after` (the low byte first), over the
// blank and the zero byte its text has there.
[[gnu::always_inline]] inline std::uint64_t after_value(std::uint64_t text, std::uint64_t after) {
  return text ^ (after ^ ' ') << 48;
}

// A value's 6 characters and the two bytes after them.
[[gnu::always_inline]] inline void put_value(std::int32_t units, std::uint64_t after, char* out) {
  const auto bits = static_cast<std::uint32_t>(units);
  const std::uint32_t sign = 0u - (bits >> 31);  // 0 or all ones
  put<8>(after_value(fixed::signed_value_text((bits ^ sign) - sign, sign & 1000), after), out);
}

// put_time and put_value for the positive texts: the time stamp's last three
// digits and its blank in a store of their own, over the head's spare byte.
[[gnu::always_inline]] inline void put_positive_time(std::int32_t units, char* out) {
  const fixed::PositiveTime text = fixed::positive_time_text(static_cast<std::uint32_t>(units));
  put<8>(text.head, out);
  put<4>(text.last, out + 7);
}

[[gnu::always_inline]] inline void put_positive_value(std::int32_t units, std::uint64_t after, char* out) {
  put<8>(after_value(fixed::positive_value_text(static_cast<std::uint32_t>(units)), after), out);
}

// The five fields' texts by `time` and `value`, left to right, each store
// overwriting the spare byte the one before it left.
template <auto time, auto value>
[[gnu::always_inline]] inline void put_five(const DayUnits& u, char* out) {
  time(u.units[0], out + kDayColumns[0].offset);
  time(u.units[1], out + kDayColumns[1].offset);
  value(u.units[2], ' ', out + kDayColumns[2].offset);
  value(u.units[3], ' ', out + kDayColumns[3].offset);
  value(u.units[4], '\r' | '\n' << 8, out + kDayColumns[4].offset);
}

// The five fields' texts: the time stamps' positive texts when positive()
// takes them. Kept out of line: the digits' registers stay out of the pair
// loop's.
[[gnu::noinline]] inline void put_fields(const DayUnits& u, char* out) {
  if (positive_times(u))
    put_five<put_positive_time, put_value>(u, out);
  else
    put_five<put_time, put_value>(u, out);
}

// put_fields for DayTexts::positive.
[[gnu::noinline]] inline void put_positive_fields(const DayUnits& u, char* out) {
  put_five<put_positive_time, put_positive_value>(u, out);
}

}  // namespace day_image

// Writes the bytes of the day line to `out` (kDayImageRoom bytes of room),
// the same that compose_day_line and end_line give, when every value has a
// plain number text; otherwise returns false and `out` holds no line. The
// blanks, the point and CR LF are fixed.
[[gnu::always_inline]] inline bool compose_day_image(char* out, const DayValues& values) {
  DayUnits u;
  DayTexts texts = kernels::chosen::day_units(values, &u);
  if (texts == DayTexts::undecided) [[unlikely]] {
    if (!day_image::units_one_by_one(values, &u)) return false;
    texts = day_image::positive(u) ? DayTexts::positive : DayTexts::plain;
  }
  if (texts == DayTexts::positive) [[likely]]
    day_image::put_positive_fields(u, out);
  else
    day_image::put_fields(u, out);
  return true;
}

// The day line's characters (without CR LF) for a reader of them: from the
// image where it takes the values, else composed in `line`.
inline std::string_view day_line_text(char (&image)[kDayImageRoom], OutputLine& line, const DayValues& values) {
  if (compose_day_image(image, values)) [[likely]]
    return {image, static_cast<std::size_t>(kDayTextBytes)};
  compose_day_line(line, values);
  return line.text();
}

}  // namespace corvane

#endif  // CORVANE_COMBINE_DAY_LINE_H_
