#include "combine/time_stamp.h"

namespace corvane {

[[gnu::hot]] double time_stamp(std::int32_t day, std::int32_t hour, std::int32_t minute, std::int32_t minute_offset,
                  std::int32_t milliseconds) {
  // The build keeps the compiler from fusing these into multiply-adds.
  const double minutes = static_cast<double>(minute + minute_offset);
  return ((static_cast<double>(day) + static_cast<double>(hour) / 24.0) + minutes / 1440.0) +
         static_cast<double>(milliseconds) / 86400000.0;
}

}  // namespace corvane
