#include "audit/report.h"

#include "files/connection_numbers.h"

namespace corvane::audit {

const char* name_of(HourEnd end) {
  switch (end) {
    case HourEnd::primary_end: return "primary_end";
    case HourEnd::secondary_end: return "secondary_end";
    case HourEnd::pair_limit: return "pair_limit";
    case HourEnd::stopped: return "stop";
  }
  return "";
}

const char* name_of(DayFileState state) {
  switch (state) {
    case DayFileState::matches: return "matches";
    case DayFileState::matches_to_stop: return "matches_to_stop";
    case DayFileState::missing: return "missing";
    case DayFileState::incomplete: return "incomplete";
    case DayFileState::differs: return "differs";
    case DayFileState::stale: return "stale";
    case DayFileState::not_a_file: return "not_a_file";
  }
  return "";
}

const char* stream_name(int connection) { return connection == kSecondaryConnection ? "secondary" : "primary"; }

}  // namespace corvane::audit
