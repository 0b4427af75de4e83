// Time stamps: a fractional day of the year, the day itself not reduced by 1.
#ifndef CORVANE_COMBINE_TIME_STAMP_H_
#define CORVANE_COMBINE_TIME_STAMP_H_

#include <cstdint>

namespace corvane {

// ((day + hour / 24) + (minute + offset) / 1440) + milliseconds / 86400000,
// one double operation at a time in that order; the minute sum is an integer.
double time_stamp(std::int32_t day, std::int32_t hour, std::int32_t minute, std::int32_t minute_offset,
                  std::int32_t milliseconds);

}  // namespace corvane

#endif  // CORVANE_COMBINE_TIME_STAMP_H_
