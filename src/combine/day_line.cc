#include "combine/day_line.h"

#include "combine/hour.h"
#include "fields/output_line.h"

namespace corvane {

[[gnu::hot]] void write_day_line(double primary_time, double secondary_time, double secondary_field2,
                    double primary_field9, double primary_field8) {
  OutputLine line = begin_line(kDayConnection);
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
  line.end_line();
}

}  // namespace corvane
