// The day line: two time stamps and three values in fixed columns.
#ifndef CORVANE_COMBINE_DAY_LINE_H_
#define CORVANE_COMBINE_DAY_LINE_H_

#include <cstdint>
#include <cstring>

#include "fields/output_line.h"

namespace corvane {

// Columns 1-10 and 12-21 the time stamps (10 wide, 6 decimals), 23-28, 30-35
// and 37-42 the values (6 wide, 1 decimal): 42 characters in all.
inline void compose_day_line(OutputLine& line, double primary_time, double secondary_time,
                             double secondary_field2, double primary_field9, double primary_field8) {
  line.put_fixed(primary_time, 10, 6);
  line.skip_positions(1);
  line.put_fixed(secondary_time, 10, 6);
  line.skip_positions(1);
  line.put_fixed(secondary_field2, 6, 1);
  line.skip_positions(1);
  line.put_fixed(primary_field9, 6, 1);
  line.skip_positions(1);
  line.put_fixed(primary_field8, 6, 1);
  line.skip_positions(1);
}

// A day line's bytes as compose_day_line and end_line hand them on: the 42
// characters, then CR LF.
inline constexpr int kDayLineBytes = 44;
// Room for compose_day_image: its last store reaches no further than this.
inline constexpr int kDayImageRoom = 48;

// The five values' units in column order, with their signs.
struct DayUnits {
  alignas(16) std::int32_t units[8];
};

namespace day_image {

// The units one value at a time, as signed_units rounds them; false when a
// value has no plain number text (see plain_or_zero).
inline bool units_one_by_one(DayUnits& u, double primary_time, double secondary_time, double secondary_field2,
                             double primary_field9, double primary_field8) {
  using fixed::plain_or_zero;
  using fixed::signed_units;
  const std::int32_t t0 = signed_units<6>(primary_time);
  const std::int32_t t1 = signed_units<6>(secondary_time);
  const std::int32_t v0 = signed_units<1>(secondary_field2);
  const std::int32_t v1 = signed_units<1>(primary_field9);
  const std::int32_t v2 = signed_units<1>(primary_field8);
  if (!(plain_or_zero<10, 6>(t0, primary_time) && plain_or_zero<10, 6>(t1, secondary_time) &&
        plain_or_zero<6, 1>(v0, secondary_field2) && plain_or_zero<6, 1>(v1, primary_field9) &&
        plain_or_zero<6, 1>(v2, primary_field8)))
    return false;
  const std::int32_t all[5] = {t0, t1, v0, v1, v2};
  std::memcpy(u.units, all, sizeof all);
  return true;
}

// What the units of a line show: every value positive and both time stamps
// 1 or more (see positive_time_text); plain number texts otherwise; or
// nothing yet, left to units_one_by_one.
enum class Texts { positive, plain, undecided };

// Whether plain units are Texts::positive.
inline bool positive(const DayUnits& u) {
  constexpr auto kDay = static_cast<std::int32_t>(fixed::kPowersOfTen[6]);
  return (u.units[0] >= kDay) & (u.units[1] >= kDay) & (u.units[2] > 0) & (u.units[3] > 0) & (u.units[4] > 0);
}

#if defined(__SSE2__)
// The units two values at a time, the first four in one vector; undecided
// for a product on a half and for zero units, which units_one_by_one settles.
[[gnu::always_inline]] inline Texts units_in_pairs(DayUnits& u, double primary_time, double secondary_time,
                                                   double secondary_field2, double primary_field9,
                                                   double primary_field8) {
  using fixed::kAbove;
  using fixed::kBelow;
  // A time stamp and a value in each pair: their scales load as one.
  const fixed::UnitsPair first = fixed::units_pair<6, 1>(_mm_set_pd(secondary_field2, primary_time));
  const fixed::UnitsPair second = fixed::units_pair<6, 1>(_mm_set_pd(primary_field9, secondary_time));
  const fixed::UnitsOne last = fixed::units_one<1>(primary_field8);
  if (_mm_movemask_pd(fixed::off_half(first.rest_squared, second.rest_squared, last.rest_squared)) != 3)
    return Texts::undecided;
  const __m128i four = _mm_unpacklo_epi32(first.units, second.units);  // columns 0 to 3, the first lowest
  const std::int32_t fifth = last.units;
  _mm_store_si128(reinterpret_cast<__m128i*>(u.units), four);
  u.units[4] = fifth;
  const __m128i high = _mm_set_epi32(kAbove<6, 1>, kAbove<6, 1>, kAbove<10, 6>, kAbove<10, 6>);
  const __m128i inside = _mm_cmpgt_epi32(high, four);
  constexpr auto kDay = static_cast<std::int32_t>(fixed::kPowersOfTen[6]);
  const __m128i least = _mm_set_epi32(0, 0, kDay - 1, kDay - 1);
  const __m128i positive_lanes = _mm_and_si128(_mm_cmpgt_epi32(four, least), inside);
  constexpr auto kFifthAbove = static_cast<std::uint32_t>(kAbove<6, 1>);
  if ((_mm_movemask_ps(_mm_castsi128_ps(positive_lanes)) == 0xF) &
      (static_cast<std::uint32_t>(fifth) - 1 < kFifthAbove - 1)) [[likely]]
    return Texts::positive;
  const __m128i low = _mm_set_epi32(-kBelow<6, 1>, -kBelow<6, 1>, -kBelow<10, 6>, -kBelow<10, 6>);
  const __m128i plain =
      _mm_andnot_si128(_mm_cmpeq_epi32(four, _mm_setzero_si128()), _mm_and_si128(_mm_cmpgt_epi32(four, low), inside));
  const bool four_plain = _mm_movemask_ps(_mm_castsi128_ps(plain)) == 0xF;
  if (!(four_plain && fixed::plain<6, 1>(fifth))) return Texts::undecided;
  return Texts::plain;
}
#endif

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
  const fixed::Image text = fixed::plain_text<10, 6>(s.magnitude, s.lead);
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
  const Split s = split(units);
  put<8>(after_value(fixed::plain_text<6, 1>(s.magnitude, s.lead).head, after), out);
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
  time(u.units[0], out);
  time(u.units[1], out + 11);
  value(u.units[2], ' ', out + 22);
  value(u.units[3], ' ', out + 29);
  value(u.units[4], '\r' | '\n' << 8, out + 36);
}

// The five fields' texts. Kept out of line: the digits' registers stay out
// of the pair loop's.
[[gnu::noinline]] inline void put_fields(const DayUnits& u, char* out) { put_five<put_time, put_value>(u, out); }

// put_fields for Texts::positive.
[[gnu::noinline]] inline void put_positive_fields(const DayUnits& u, char* out) {
  put_five<put_positive_time, put_positive_value>(u, out);
}

}  // namespace day_image

// Writes the bytes of the day line to `out` (kDayImageRoom bytes of room),
// the same that compose_day_line and end_line give, when every value has a
// plain number text; otherwise returns false and `out` holds no line. The
// blanks, the point and CR LF are fixed.
[[gnu::always_inline]] inline bool compose_day_image(char* out, double primary_time, double secondary_time,
                                                    double secondary_field2, double primary_field9,
                                                    double primary_field8) {
  DayUnits u;
  day_image::Texts texts = day_image::Texts::undecided;
#if defined(__SSE2__)
  texts = day_image::units_in_pairs(u, primary_time, secondary_time, secondary_field2, primary_field9,
                                    primary_field8);
#endif
  if (texts == day_image::Texts::undecided) [[unlikely]] {
    if (!day_image::units_one_by_one(u, primary_time, secondary_time, secondary_field2, primary_field9,
                                     primary_field8))
      return false;
    texts = day_image::positive(u) ? day_image::Texts::positive : day_image::Texts::plain;
  }
  if (texts == day_image::Texts::positive) [[likely]]
    day_image::put_positive_fields(u, out);
  else
    day_image::put_fields(u, out);
  return true;
}

// Writes one day line, then CR LF, to the day file (connection 3).
void write_day_line(double primary_time, double secondary_time, double secondary_field2,
                    double primary_field9, double primary_field8);

}  // namespace corvane

#endif  // CORVANE_COMBINE_DAY_LINE_H_
