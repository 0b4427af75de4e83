/*
 * Reads the settings file through connection 1. Two text lines give the primary and secondary
 * prefixes; then one number list fills the first and last day, and a second fills the year.
 * read_open_settings reports a refusal with its condition and place, and read_settings turns any
 * refusal into the end of the run with that condition.
 */
#include "run/settings.h"

#include "files/connection.h"
#include "files/connection_numbers.h"
#include "files/diagnostics.h"
#include "run/number_list.h"

namespace corvane {
namespace {

SettingsRefusal refused(int condition, int line, int column = 0, std::string text = {}) {
  return {condition, line, column, std::move(text)};
}

// Reads one number list from the lines that follow; `lines` counts the lines read.
SettingsRefusal read_number_list(std::int32_t* first, std::int32_t* second, int& lines) {
  NumberList list;
  list.targets[0] = first;
  list.targets[1] = second;
  // wanted is 2 for the day pair and 1 for the year; once it is reached, the rest of that line is
  // ignored.
  list.wanted = second ? 2 : 1;
  for (;;) {
    std::string_view line;
    if (read_whole_line(kSettingsConnection, &line, Recovery::returned) == ReadResult::end_of_file)
      return refused(kEndOfFileDuringRead, lines + 1);
    ++lines;
    ListStatus status = scan_number_line(line, list);
    switch (status) {
      case ListStatus::more: continue;
      case ListStatus::complete: return {};
      case ListStatus::syntax_error:
      case ListStatus::conversion_error:
        // The column counts from 1 where error_at counts from 0, and the text is the refused value
        // cut from the line.
        return refused(status == ListStatus::syntax_error ? kSyntaxError : kConversionError, lines,
                       static_cast<int>(list.error_at) + 1,
                       std::string(line.substr(list.error_at, list.error_length)));
    }
  }
}

}  // namespace

int trimmed_length(const char* text, std::size_t length) {
  while (length > 0 && text[length - 1] == ' ') --length;
  return static_cast<int>(length);
}

SettingsRefusal read_open_settings(RunSettings& settings) {
  if (read_text_line(kSettingsConnection, settings.primary_prefix, kPrefixLength, Recovery::returned) !=
      ReadResult::line)
    return refused(kEndOfFileDuringRead, 1);
  if (read_text_line(kSettingsConnection, settings.secondary_prefix, kPrefixLength, Recovery::returned) !=
      ReadResult::line)
    return refused(kEndOfFileDuringRead, 2);
  // Trailing blanks in the 100-character prefix fields are dropped; a field of only blanks gives
  // length 0.
  settings.primary_prefix_length = trimmed_length(settings.primary_prefix, kPrefixLength);
  settings.secondary_prefix_length = trimmed_length(settings.secondary_prefix, kPrefixLength);
  int lines = 2;
  SettingsRefusal refusal = read_number_list(&settings.first_day, &settings.last_day, lines);
  if (refusal.condition != 0) return refusal;
  // The year is read only after the day pair succeeded, and its refusal, or none, is the result.
  return read_number_list(&settings.year, nullptr, lines);
}

RunSettings read_settings() {
  RunSettings settings = {};
  open_connection(kSettingsConnection, kSettingsFileName, OpenStatus::unknown, Recovery::none);
  SettingsRefusal refusal = read_open_settings(settings);
  if (refusal.condition != 0)
    fatal(static_cast<Condition>(refusal.condition), kSettingsConnection, connection_name(kSettingsConnection));
  // Reached only without a refusal, since fatal ends the run.
  close_connection(kSettingsConnection);
  return settings;
}

}  // namespace corvane
