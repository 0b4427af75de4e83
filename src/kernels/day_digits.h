// The day line's digits: the five values of a day line rounded to their
// units, and what their texts will show, in few steps for the usual line.
#ifndef CORVANE_KERNELS_DAY_DIGITS_H_
#define CORVANE_KERNELS_DAY_DIGITS_H_

#include <cstdint>

#include "combine/day_values.h"

namespace corvane {

// The five values' units in column order, with their signs: the two time
// stamps (kTimeColumn's decimals), then the three values (kValueColumn's).
struct DayUnits {
  alignas(16) std::int32_t units[8];
};

// What the units of a line show: every value positive and both time stamps
// 1 or more (see positive_time_text); plain number texts otherwise; or
// nothing yet, which units rounded one at a time settle.
enum class DayTexts { positive, plain, undecided };

// Every implementation has
//
//   DayTexts day_units(const DayValues& values, DayUnits* units);
//
// positive or plain with `units` as signed_units rounds each value, or
// undecided (a product on a half, zero units, a value with no plain text).

}  // namespace corvane

#endif  // CORVANE_KERNELS_DAY_DIGITS_H_
