// The run settings file "ship.inp": two stream prefixes, a day range, a year.
#ifndef CORVANE_RUN_SETTINGS_H_
#define CORVANE_RUN_SETTINGS_H_

#include <cstddef>
#include <cstdint>

namespace corvane {

inline constexpr std::size_t kPrefixLength = 100;

struct RunSettings {
  char primary_prefix[kPrefixLength];
  int primary_prefix_length;
  char secondary_prefix[kPrefixLength];
  int secondary_prefix_length;
  std::int32_t first_day;
  std::int32_t last_day;
  std::int32_t year;
};

// Position of the last character that is not a blank; 0 when all are blanks.
int trimmed_length(const char* text, std::size_t length);

// Reads "ship.inp" in the current directory on connection 1 and closes it.
// Every failure ends the run.
RunSettings read_settings();

}  // namespace corvane

#endif  // CORVANE_RUN_SETTINGS_H_
