#include "run/settings.h"

#include "files/connection.h"
#include "files/diagnostics.h"
#include "run/number_list.h"

namespace corvane {
namespace {

constexpr int kSettingsConnection = 1;

// Reads one number list from the lines that follow; failures end the run.
void read_number_list(std::int32_t* first, std::int32_t* second) {
  NumberList list;
  list.targets[0] = first;
  list.targets[1] = second;
  list.wanted = second ? 2 : 1;
  for (;;) {
    ListStatus status = scan_number_line(read_whole_line(kSettingsConnection), list);
    switch (status) {
      case ListStatus::more: continue;
      case ListStatus::complete: return;
      case ListStatus::syntax_error:
        fatal(kSyntaxError, kSettingsConnection, connection_name(kSettingsConnection));
      case ListStatus::conversion_error:
        fatal(kConversionError, kSettingsConnection, connection_name(kSettingsConnection));
    }
  }
}

}  // namespace

int trimmed_length(const char* text, std::size_t length) {
  while (length > 0 && text[length - 1] == ' ') --length;
  return static_cast<int>(length);
}

RunSettings read_settings() {
  RunSettings settings = {};
  open_connection(kSettingsConnection, "ship.inp", OpenStatus::unknown, Recovery::none);
  read_text_line(kSettingsConnection, settings.primary_prefix, kPrefixLength, Recovery::none);
  read_text_line(kSettingsConnection, settings.secondary_prefix, kPrefixLength, Recovery::none);
  settings.primary_prefix_length = trimmed_length(settings.primary_prefix, kPrefixLength);
  settings.secondary_prefix_length = trimmed_length(settings.secondary_prefix, kPrefixLength);
  read_number_list(&settings.first_day, &settings.last_day);
  read_number_list(&settings.year, nullptr);
  close_connection(kSettingsConnection);
  return settings;
}

}  // namespace corvane
