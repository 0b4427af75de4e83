// The day line: two time stamps and three values in fixed columns.
#ifndef CORVANE_COMBINE_DAY_LINE_H_
#define CORVANE_COMBINE_DAY_LINE_H_

namespace corvane {

// Writes one 42-character day line, then CR LF, to the day file (connection 3):
// columns 1-10 and 12-21 the time stamps (10 wide, 6 decimals), 23-28, 30-35
// and 37-42 the values (6 wide, 1 decimal).
void write_day_line(double primary_time, double secondary_time, double secondary_field2,
                    double primary_field9, double primary_field8);

}  // namespace corvane

#endif  // CORVANE_COMBINE_DAY_LINE_H_
