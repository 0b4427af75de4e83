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

namespace day_image {

// Stores the first kCount bytes of `text`, the low byte first.
template <int kCount>
[[gnu::always_inline]] inline void put(std::uint64_t text, char* out) {
  fixed::put_bytes<kCount>(text, out);
}

// A time stamp's 10 characters and the blank after it; the store reaches one
// byte past the blank, which the next field overwrites.
[[gnu::always_inline]] inline void put_time(std::int32_t units, char* out) {
  const fixed::Image text = fixed::plain_text<10, 6>(units);
  put<8>(text.head, out);
  put<4>(text.tail | std::uint64_t{' '} << 16, out + 8);
}

// A value's 6 characters and the two bytes after them (`after`, the low byte first).
[[gnu::always_inline]] inline void put_value(std::int32_t units, std::uint64_t after, char* out) {
  const fixed::Image text = fixed::plain_text<6, 1>(units);
  put<8>(text.head | after << 48, out);
}

}  // namespace day_image

// Writes the bytes of the day line to `out` (kDayImageRoom bytes of room),
// the same that compose_day_line and end_line give, when every value has a
// plain number text; otherwise returns false and `out` holds no line. The
// blanks, the point and CR LF are fixed; the fields are stored left to right,
// each store overwriting the spare byte the one before it left.
[[gnu::always_inline]] inline bool compose_day_image(char* out, double primary_time, double secondary_time,
                                                    double secondary_field2, double primary_field9,
                                                    double primary_field8) {
  using fixed::plain;
  using fixed::plain_or_zero;
  const std::int32_t t0 = fixed::signed_units<6>(primary_time);
  const std::int32_t t1 = fixed::signed_units<6>(secondary_time);
  const std::int32_t v0 = fixed::signed_units<1>(secondary_field2);
  const std::int32_t v1 = fixed::signed_units<1>(primary_field9);
  const std::int32_t v2 = fixed::signed_units<1>(primary_field8);
  // One test for the common case; zero units, rarer, are looked at apart.
  if (!(plain<10, 6>(t0) && plain<10, 6>(t1) && plain<6, 1>(v0) && plain<6, 1>(v1) && plain<6, 1>(v2)))
      [[unlikely]] {
    if (!(plain_or_zero<10, 6>(t0, primary_time) && plain_or_zero<10, 6>(t1, secondary_time) &&
          plain_or_zero<6, 1>(v0, secondary_field2) && plain_or_zero<6, 1>(v1, primary_field9) &&
          plain_or_zero<6, 1>(v2, primary_field8)))
      return false;
  }
  day_image::put_time(t0, out);
  day_image::put_time(t1, out + 11);
  day_image::put_value(v0, ' ', out + 22);
  day_image::put_value(v1, ' ', out + 29);
  day_image::put_value(v2, '\r' | '\n' << 8, out + 36);
  return true;
}

// Writes one day line, then CR LF, to the day file (connection 3).
void write_day_line(double primary_time, double secondary_time, double secondary_field2,
                    double primary_field9, double primary_field8);

}  // namespace corvane

#endif  // CORVANE_COMBINE_DAY_LINE_H_
