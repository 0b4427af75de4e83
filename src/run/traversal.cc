#include "run/traversal.h"

#include <cstdint>

#include "combine/hour.h"
#include "files/connection.h"
#include "files/diagnostics.h"
#include "files/run_end.h"
#include "run/file_names.h"
#include "run/settings.h"

namespace corvane {

void run() {
  RunSettings settings = read_settings();
  char year_text[2];
  zero_filled(settings.year, 2, year_text);
  std::string_view primary_prefix(settings.primary_prefix,
                                  static_cast<std::size_t>(settings.primary_prefix_length));
  std::string_view secondary_prefix(settings.secondary_prefix,
                                    static_cast<std::size_t>(settings.secondary_prefix_length));

  // A last day below the first day means no day at all.
  std::int64_t day_count = std::int64_t{settings.last_day} - settings.first_day + 1;
  for (std::int64_t k = 0; k < day_count; ++k) {
    auto day = static_cast<std::int32_t>(settings.first_day + k);
    char day_text[3];
    zero_filled(day, 3, day_text);
    open_connection(kDayConnection, day_file_name(year_text, day_text).view(), OpenStatus::unknown,
                    Recovery::none);
    for (int hour = 0; hour < 24; ++hour) {
      char hour_text[2];
      zero_filled(hour, 2, hour_text);
      FileName primary = hourly_file_name(primary_prefix, year_text, day_text, hour_text, ".p01");
      if (open_connection(kPrimaryConnection, primary.view(), "old", Recovery::returned) != 0) continue;
      // A missing secondary file leaves the primary one connected until the next open.
      FileName secondary = hourly_file_name(secondary_prefix, year_text, day_text, hour_text, ".p02");
      if (open_connection(kSecondaryConnection, secondary.view(), "old", Recovery::returned) != 0) continue;
      process_hour(day);
      close_connection(kPrimaryConnection);
      close_connection(kSecondaryConnection);
    }
    close_connection(kDayConnection);
  }
  end_run();
}

}  // namespace corvane
