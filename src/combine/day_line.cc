#include "combine/day_line.h"

#include "files/connection.h"
#include "files/connection_numbers.h"

namespace corvane {

// Inlined into the pair loop with link-time optimisation (see write_record).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
[[gnu::hot, gnu::always_inline]] void write_day_line(const DayValues& values) {
  char image[kDayImageRoom];
  if (compose_day_image(image, values))
      [[likely]] {
    write_record(kDayConnection, image, kDayLineBytes);
    return;
  }
  OutputLine line = begin_line(kDayConnection);
  compose_day_line(line, values);
  line.end_line();
}
#pragma GCC diagnostic pop

}  // namespace corvane
