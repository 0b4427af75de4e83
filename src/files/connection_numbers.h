// The numbered connections of a run, and the name a diagnostic gives to a
// number read from a line already in memory.
#ifndef CORVANE_FILES_CONNECTION_NUMBERS_H_
#define CORVANE_FILES_CONNECTION_NUMBERS_H_

namespace corvane {

inline constexpr int kSettingsConnection = 1;  // before the first day
inline constexpr int kPrimaryConnection = 1;
inline constexpr int kSecondaryConnection = 2;
inline constexpr int kDayConnection = 3;
inline constexpr int kProbeConnection = 4;  // corvane-audit's look at a file the run does not open
inline constexpr int kInternalReadConnection = -5;
inline constexpr const char* kInternalReadName = "Internal Formatted Read";

}  // namespace corvane

#endif  // CORVANE_FILES_CONNECTION_NUMBERS_H_
