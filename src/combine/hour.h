// One hour of a day: the two open hourly files combined into day lines.
#ifndef CORVANE_COMBINE_HOUR_H_
#define CORVANE_COMBINE_HOUR_H_

#include <cstdint>

namespace corvane {

inline constexpr int kPrimaryConnection = 1;
inline constexpr int kSecondaryConnection = 2;
inline constexpr int kDayConnection = 3;

// Pairs the records of the primary file (connection 1) and the secondary file
// (connection 2) and writes a day line per pair to connection 3. Leaves all
// three connected.
void process_hour(std::int32_t day);

}  // namespace corvane

#endif  // CORVANE_COMBINE_HOUR_H_
