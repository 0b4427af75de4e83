// The values of a day line as it prints them: each value is put into its
// field by the day line's own formatting and read back from that text, so an
// export holds exactly the day file's columns.
#ifndef CORVANE_AUDIT_EXPORTS_PRINTED_VALUE_H_
#define CORVANE_AUDIT_EXPORTS_PRINTED_VALUE_H_

#include <optional>

#include "audit/exports/quality_flag.h"
#include "combine/day_values.h"

namespace corvane::audit::exports {

// A value field (6 wide, 1 decimal) as printed: empty when the field is
// asterisks or NaN; `flags` gains does_not_fit or not_a_number then.
std::optional<double> printed_value(double value, QualityFlags& flags);

// does_not_fit when a time stamp field (10 wide, 6 decimals) is asterisks.
QualityFlags stamp_flags(double stamp);

// The three values of one day line, named for the usual set-up.
struct PrintedValues {
  std::optional<double> heading;  // secondary field 2
  std::optional<double> course;   // primary field 9
  std::optional<double> speed;    // primary field 8
  QualityFlags flags = 0;         // does_not_fit and not_a_number of all five fields
};

// The day line's five values in its column order, as printed.
PrintedValues printed_values(const DayValues& v);

}  // namespace corvane::audit::exports

#endif  // CORVANE_AUDIT_EXPORTS_PRINTED_VALUE_H_
