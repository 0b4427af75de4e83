// Positions as navigation records give them: ddmm.mmmm (degrees and
// minutes) in one comma-separated field, the hemisphere in the next.
#ifndef CORVANE_AUDIT_EXPORTS_POSITION_H_
#define CORVANE_AUDIT_EXPORTS_POSITION_H_

#include <optional>
#include <string_view>

namespace corvane::audit::exports {

enum class Axis { latitude, longitude };

// Decimal degrees, negative to the south and west, from `degrees_minutes`
// (e.g. "5412.3456", blanks around it allowed) and `hemisphere` ("N" or "S"
// for latitude, "E" or "W" for longitude). Empty when either text is not one
// of these, the minutes are 60 or more, or the position lies beyond 90 (180)
// degrees.
std::optional<double> decimal_degrees(std::string_view degrees_minutes, std::string_view hemisphere, Axis axis);

// The text of comma-separated field `field` (from 2) of a record: between
// comma field - 1 and comma field, counting only commas from column 7 on;
// the last field runs to the end of the line. Empty when the line has fewer
// commas than field - 1.
std::optional<std::string_view> comma_field(std::string_view line, int field);

}  // namespace corvane::audit::exports

#endif  // CORVANE_AUDIT_EXPORTS_POSITION_H_
