// The values of a day line as it prints them, read from the line as
// composed, so an export holds exactly the day file's columns.
#ifndef CORVANE_AUDIT_EXPORTS_PRINTED_VALUE_H_
#define CORVANE_AUDIT_EXPORTS_PRINTED_VALUE_H_

#include <cstdint>
#include <optional>
#include <string_view>

#include "audit/exports/quality_flag.h"
#include "combine/day_values.h"

namespace corvane::audit::exports {

// A value printed with one decimal, as a whole number of tenths.
struct Tenths {
  std::int32_t count = 0;
  double value() const { return count / 10.0; }
  friend bool operator==(Tenths, Tenths) = default;
};

// A value field (6 wide, 1 decimal) as printed: empty when the field is
// asterisks or NaN; `flags` gains does_not_fit or not_a_number then.
std::optional<Tenths> printed_tenths(std::string_view field, QualityFlags& flags);

// does_not_fit when a time stamp field is asterisks, not_a_number when NaN.
QualityFlags stamp_flags(std::string_view field);

// The three values of one day line, named for the usual set-up.
struct PrintedValues {
  std::optional<Tenths> heading;  // secondary field 2
  std::optional<Tenths> course;   // primary field 9
  std::optional<Tenths> speed;    // primary field 8
  QualityFlags flags = 0;         // does_not_fit and not_a_number of all five fields
};

// The values of a day line as composed from `values` (its characters,
// kDayTextBytes of them); a shorter text gives nothing and does_not_fit. A
// number whose text is a plain number is taken in the units the line rounds it
// to, without reading the text.
PrintedValues printed_values(const DayValues& values, std::string_view day_line);

// The same, the line composed only when a value's text must be read: when
// every value has a plain number text, its units are what the line prints.
PrintedValues printed_values(const DayValues& values);

}  // namespace corvane::audit::exports

#endif  // CORVANE_AUDIT_EXPORTS_PRINTED_VALUE_H_
