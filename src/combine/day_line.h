// The day line: two time stamps and three values in fixed columns.
#ifndef CORVANE_COMBINE_DAY_LINE_H_
#define CORVANE_COMBINE_DAY_LINE_H_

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

// Writes one day line, then CR LF, to the day file (connection 3).
void write_day_line(double primary_time, double secondary_time, double secondary_field2,
                    double primary_field9, double primary_field8);

}  // namespace corvane

#endif  // CORVANE_COMBINE_DAY_LINE_H_
