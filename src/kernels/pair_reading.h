// The usual pair's reading: the two record times and the three value fields
// of a record pair, in few steps when they have the usual shape. Each
// answers false for any other shape, which the field readers then take.
#ifndef CORVANE_KERNELS_PAIR_READING_H_
#define CORVANE_KERNELS_PAIR_READING_H_

#include <cstddef>
#include <cstdint>

#include "combine/day_values.h"

namespace corvane {

// What the stamps of an hour's records share: each stream's hour_start and
// header minute. (Aligned and filled up, so that the minutes load as one
// vector of four.)
struct alignas(16) HourStamps {
  double primary_start;
  double secondary_start;
  std::int32_t primary_minute;
  std::int32_t secondary_minute;
  std::int32_t unused[2] = {0, 0};
};

// A data line's time columns as numbers: columns 1-2 and 3-7.
struct TimeDigits {
  std::int32_t minute_offset;
  std::int32_t milliseconds;
};

// Both lines' time columns, when all fourteen are digits (`digits` true).
struct PairTimes {
  TimeDigits first;
  TimeDigits second;
  bool digits;
};

// A value field that ends before the comma at byte `comma` (7 or later) of
// `line`: `n` characters (0 to 6).
struct ValueEnd {
  const char* line;
  std::size_t comma;
  std::size_t n;
};

// How much of a pair read_pair took: all five numbers; the stamps only
// (a value field of another shape); nothing (a time column not all digits).
enum class PairShape { usual, other_values, other_times };

// Every implementation has
//
//   PairTimes pair_times(const char* first, const char* second);
//     Columns 1-7 of both lines (each has 8 bytes readable) as numbers.
//
//   PairShape read_pair(const char* primary, const char* secondary,
//                       const HourStamps& hour, ValueEnd field2,
//                       ValueEnd field9, ValueEnd field8, DayValues* values);
//     When columns 1-7 of both lines are digits: both stamps as
//     stamp_in_hour makes them, in its order of operations. When, too, each
//     field is digits with at most one point, just before its last character
//     (a point and a digit after one to four digits, or alone; one digit;
//     nothing): the three values as read_real_field(window, 6, 1) reads them.

// The vector sets load and store both stamps as one vector, and fields 2 and
// 9 as another.
static_assert(offsetof(DayValues, secondary_stamp) == offsetof(DayValues, primary_stamp) + 8);
static_assert(offsetof(DayValues, primary_field9) == offsetof(DayValues, secondary_field2) + 8);
static_assert(offsetof(HourStamps, secondary_start) == offsetof(HourStamps, primary_start) + 8);

}  // namespace corvane

#endif  // CORVANE_KERNELS_PAIR_READING_H_
