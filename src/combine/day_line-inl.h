// The day line's write, inline for the pair loop.
#ifndef CORVANE_COMBINE_DAY_LINE_INL_H_
#define CORVANE_COMBINE_DAY_LINE_INL_H_

#include "combine/day_line.h"
#include "files/connection_numbers.h"
#include "files/record_write-inl.h"

namespace corvane {

// Writes one day line, then CR LF, to the day file (connection 3). Inlined
// in every build: the pair loop's one call.
[[gnu::always_inline]] inline void write_day_line(const DayValues& values) {
  char image[kDayImageRoom];
  if (compose_day_image(image, values)) [[likely]] {
    write_record_inline(kDayConnection, image, kDayLineBytes);
    return;
  }
  OutputLine line = begin_line(kDayConnection);
  compose_day_line(line, values);
  line.end_line();
}

}  // namespace corvane

#endif  // CORVANE_COMBINE_DAY_LINE_INL_H_
