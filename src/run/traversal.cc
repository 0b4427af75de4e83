/*
 * Drives the whole run. run reads the settings and walks each day from the first day to the last.
 * For each day it opens a day file, then opens the primary and secondary hourly files for hours 0
 * to 23, with names built from the prefixes, year, day and hour, and hands each opened pair to
 * process_hour. One PairingState is passed through every hour of every day. Without an observer
 * the first stopped hour ends the walk, and end_at_stop turns that stop into the run's ending.
 * With an observer every open result and hour outcome is reported and the walk always finishes.
 */
#include "run/traversal.h"

#include <cstdint>

#include "files/connection.h"
#include "files/connection_numbers.h"
#include "files/diagnostics.h"
#include "files/run_end.h"
#include "run/file_names.h"

namespace corvane {
namespace {

// What an observer is told lies off the line of corvane's own run.
[[gnu::cold, gnu::noinline]] void tell_skipped(RunObserver& observer, std::int32_t day, int hour, int connection,
                                               int condition) {
  // The file name comes from connection_name, that is, the name the connection holds for this
  // unit.
  observer.hour_skipped(day, hour, connection, condition, connection_name(connection));
}

[[gnu::cold, gnu::noinline]] void open_day_file_to_look(RunObserver& observer, std::int32_t day,
                                                        std::string_view name) {
  // The open is refused quietly and returns a nonzero condition. day_begins gets that condition
  // either way, and the hours of the day are still walked.
  int refused = open_connection(kDayConnection, name, OpenStatus::old, Recovery::returned);
  observer.day_begins(day, connection_name(kDayConnection), refused);
}

}  // namespace

HourStop walk_days(const RunSettings& settings, PairingState& state, RunObserver* observer) {
  // Each text is exactly its width, with no terminator. For year 4, day 123 and hour 0 the tests
  // expect ship04123.dat and p0412300.p01.
  char year_text[2];
  zero_filled(settings.year, 2, year_text);
  std::string_view primary_prefix(settings.primary_prefix,
                                  static_cast<std::size_t>(settings.primary_prefix_length));
  std::string_view secondary_prefix(settings.secondary_prefix,
                                    static_cast<std::size_t>(settings.secondary_prefix_length));

  // A last day below the first day means no day at all.
  std::int64_t day_count = std::int64_t{settings.last_day} - settings.first_day + 1;
  for (std::int64_t k = 0; k < day_count; ++k) {
    // first_day + k stays between the first and last day, so the narrowing cast keeps the value.
    auto day = static_cast<std::int32_t>(settings.first_day + k);
    char day_text[3];
    zero_filled(day, 3, day_text);
    FileName day_file = day_file_name(year_text, day_text);
    if (observer == nullptr) {
      // Without an observer the result of this open is not examined here.
      open_connection(kDayConnection, day_file.view(), OpenStatus::unknown, Recovery::none);
    } else {
      open_day_file_to_look(*observer, day, day_file.view());
    }
    for (int hour = 0; hour < 24; ++hour) {
      char hour_text[2];
      zero_filled(hour, 2, hour_text);
      FileName primary = hourly_file_name(primary_prefix, year_text, day_text, hour_text, ".p01");
      if (int refused = open_connection(kPrimaryConnection, primary.view(), "old", Recovery::returned)) {
        if (observer) tell_skipped(*observer, day, hour, kPrimaryConnection, refused);
        continue;
      }
      // A missing secondary file leaves the primary one connected until the next open.
      FileName secondary = hourly_file_name(secondary_prefix, year_text, day_text, hour_text, ".p02");
      if (int refused = open_connection(kSecondaryConnection, secondary.view(), "old", Recovery::returned)) {
        if (observer) tell_skipped(*observer, day, hour, kSecondaryConnection, refused);
        continue;
      }
      // process_hour reads the two connections just opened. Whatever it keeps in state carries
      // into later hours and days.
      const HourResult result = process_hour(state, day, observer);
      if (observer) {
        observer->hour_combined(day, hour, result);
      } else if (result.ended_by == HourEnd::stopped) {
        return result.stop;
      }
      close_connection(kPrimaryConnection);
      close_connection(kSecondaryConnection);
    }
    close_connection(kDayConnection);
    if (observer) observer->day_ends(day);
  }
  // An empty stop, with condition 0, tells the caller that every day was walked.
  return {};
}

void end_at_stop(const HourStop& stop) {
  // An end-of-file stop is reported with its connection and file name; every other condition ends
  // through fail_internal_read.
  if (stop.condition == kEndOfFileDuringRead)
    fatal(kEndOfFileDuringRead, stop.connection, connection_name(stop.connection));
  fail_internal_read();
}

void run() {
  // The settings come first because the prefixes, days and year name every file opened later.
  RunSettings settings = read_settings();
  // Lives for the whole run, like the connections.
  PairingState state = {};
  const HourStop stop = walk_days(settings, state, nullptr);
  if (stop.condition != 0) end_at_stop(stop);
  end_run();
}

}  // namespace corvane
