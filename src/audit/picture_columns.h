// A day's chart reduced as the pairs arrive: for every drawn pixel column the
// smallest and largest value of each series, so that memory stays the same
// whatever the number of pairs.
#ifndef CORVANE_AUDIT_PICTURE_COLUMNS_H_
#define CORVANE_AUDIT_PICTURE_COLUMNS_H_

#include <bitset>
#include <cstdint>
#include <limits>
#include <string_view>

#include "combine/day_values.h"

namespace corvane::audit {

// A day is drawn 720 pixel columns wide: two minutes a column, 30 an hour.
inline constexpr int kPictureColumns = 720;
inline constexpr int kColumnsPerHour = kPictureColumns / 24;

// `values` where `line`, the day line composed from them, holds a number;
// NaN where it holds asterisks or NaN.
DayValues as_written(const DayValues& values, std::string_view line);

enum Series { kHeading, kCourse, kSpeed, kSkew, kSeriesCount };

struct ColumnRange {
  float low = std::numeric_limits<float>::infinity();
  float high = -std::numeric_limits<float>::infinity();
  bool empty() const { return !(low <= high); }
  void add(float v) {
    if (v < low) low = v;
    if (v > high) high = v;
  }
};

struct DayColumns {
  ColumnRange series[kSeriesCount][kPictureColumns];
  // Set at the first column of a run of pairs after hours without any:
  // the lines are not drawn across.
  std::bitset<kPictureColumns> gap_before;
  // Columns with a pair whose time stamps are further apart than --max-skew.
  std::bitset<kPictureColumns> misaligned;
  std::int64_t pairs = 0;
  std::int64_t outside = 0;  // primary time stamp not within the day: not drawn

  // Places the pair by its primary time stamp; the skew is the secondary
  // time stamp less the primary one, in seconds.
  void add(int day, const DayValues& values, bool after_gap);
  // Marks the column of `primary_time`, when it lies within the day.
  void mark_misaligned(int day, double primary_time);
};

// The column of a time stamp within the day, or -1.
int column_of(int day, double time);

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_PICTURE_COLUMNS_H_
