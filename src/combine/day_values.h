// The five numbers of a day line, by meaning, and the columns they take.
#ifndef CORVANE_COMBINE_DAY_VALUES_H_
#define CORVANE_COMBINE_DAY_VALUES_H_

namespace corvane {

struct DayValues {
  double primary_stamp;
  double secondary_stamp;
  double secondary_field2;
  double primary_field9;
  double primary_field8;
};

// One field of the day line: its value, the characters it takes, the digits
// after its point and the first of its columns (counted from 0).
struct DayColumn {
  double DayValues::*value;
  int width;
  int decimals;
  int offset;
};

// The day line's fields, left to right, a blank after each.
inline constexpr DayColumn kDayColumns[] = {
    {&DayValues::primary_stamp, 10, 6, 0},     {&DayValues::secondary_stamp, 10, 6, 11},
    {&DayValues::secondary_field2, 6, 1, 22}, {&DayValues::primary_field9, 6, 1, 29},
    {&DayValues::primary_field8, 6, 1, 36},
};
inline constexpr int kDayColumnCount = static_cast<int>(sizeof kDayColumns / sizeof kDayColumns[0]);

// Its two shapes of field: the time stamps' (the first two columns) and the
// values' (the other three).
inline constexpr DayColumn kTimeColumn = kDayColumns[0];
inline constexpr DayColumn kValueColumn = kDayColumns[2];

// The characters of the day line before its CR LF: the last field's end.
inline constexpr int kDayTextBytes = kDayColumns[kDayColumnCount - 1].offset + kDayColumns[kDayColumnCount - 1].width;
// A day line's bytes as written: its characters, then CR LF.
inline constexpr int kDayLineBytes = kDayTextBytes + 2;

namespace day_layout_detail {
constexpr bool offsets_follow() {
  int offset = 0;
  for (const DayColumn& c : kDayColumns) {
    if (c.offset != offset) return false;
    offset += c.width + 1;
  }
  return true;
}
constexpr bool two_shapes() {
  for (int k = 0; k < kDayColumnCount; ++k) {
    const DayColumn& shape = k < 2 ? kTimeColumn : kValueColumn;
    if (kDayColumns[k].width != shape.width || kDayColumns[k].decimals != shape.decimals) return false;
  }
  return true;
}
}  // namespace day_layout_detail

static_assert(kDayColumnCount == 5, "a day line has five fields, one for each of DayValues' numbers");
static_assert(day_layout_detail::offsets_follow(), "each field starts one blank after the one before it");
static_assert(day_layout_detail::two_shapes(), "two time stamps, then three values of one shape");
static_assert(kDayTextBytes == 42 && kDayLineBytes == 44);

}  // namespace corvane

#endif  // CORVANE_COMBINE_DAY_VALUES_H_
