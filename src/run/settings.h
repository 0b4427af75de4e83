// The run settings file "ship.inp": two stream prefixes, a day range, a year.
#ifndef CORVANE_RUN_SETTINGS_H_
#define CORVANE_RUN_SETTINGS_H_

#include <cstddef>
#include <cstdint>
#include <string>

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

inline constexpr const char* kSettingsFileName = "ship.inp";

// Why the settings file was refused: the condition the run ends with, and where.
struct SettingsRefusal {
  int condition = 0;  // 0 when every value was read
  int line = 0;       // line of the settings file, from 1
  int column = 0;     // the refused value's first column, from 1; 0 when the file ended
  std::string text;   // the refused value
};

// Reads the settings from connection 1, open on the settings file at its
// first line, into `settings` (all zero to start with). Leaves the
// connection open. Failures of the file itself (read errors) end the run.
SettingsRefusal read_open_settings(RunSettings& settings);

// Reads "ship.inp" in the current directory on connection 1 (creating it
// empty when missing) and closes it. Every failure ends the run.
RunSettings read_settings();

}  // namespace corvane

#endif  // CORVANE_RUN_SETTINGS_H_
