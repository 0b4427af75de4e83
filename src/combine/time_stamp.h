// Time stamps: a fractional day of the year, the day itself not reduced by 1.
#ifndef CORVANE_COMBINE_TIME_STAMP_H_
#define CORVANE_COMBINE_TIME_STAMP_H_

#include <cstdint>

namespace corvane {

// The first step of every stamp of an hour: day + hour / 24. It depends on
// the hour's header only, so a pair loop computes it once.
inline double hour_start(std::int32_t day, std::int32_t hour) {
  return static_cast<double>(day) + static_cast<double>(hour) / 24.0;
}

// The rest of the stamp, in the same order: (start + minutes / 1440) +
// milliseconds / 86400000, where minutes is the header minute plus the offset.
// The build keeps the compiler from fusing these into multiply-adds.
inline double stamp_in_hour(double start, std::int32_t minutes, std::int32_t milliseconds) {
  return (start + static_cast<double>(minutes) / 1440.0) + static_cast<double>(milliseconds) / 86400000.0;
}

// ((day + hour / 24) + (minute + offset) / 1440) + milliseconds / 86400000,
// one double operation at a time in that order; the minute sum is an integer.
inline double time_stamp(std::int32_t day, std::int32_t hour, std::int32_t minute, std::int32_t minute_offset,
                         std::int32_t milliseconds) {
  return stamp_in_hour(hour_start(day, hour), minute + minute_offset, milliseconds);
}

}  // namespace corvane

#endif  // CORVANE_COMBINE_TIME_STAMP_H_
