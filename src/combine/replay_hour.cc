/*
 * Pairs one hour again from in-memory copies of its files, optionally with a run of lines cut from
 * one of them. without_lines cuts at the line-feed offsets that line_start finds. replay_hour puts
 * the copy on connections 1 and 2 for one process_hour call, then renumbers a stop's line to the
 * uncut file.
 */
#include "combine/replay_hour.h"

#include "files/connection_numbers.h"

namespace corvane {
namespace {

// Where line `line` (from 1) begins in `bytes`; the size when it is past the end.
std::size_t line_start(std::string_view bytes, std::int32_t line) {
  std::size_t at = 0;
  for (std::int32_t k = 1; k < line && at < bytes.size(); ++k) {
    const std::size_t end = bytes.find('\n', at);
    at = end == std::string_view::npos ? bytes.size() : end + 1;
  }
  return at;
}

}  // namespace

std::string without_lines(std::string_view bytes, std::int32_t first_line, std::int32_t last_line) {
  if (first_line < 1 || last_line < first_line) return std::string(bytes);
  const std::size_t from = line_start(bytes, first_line);
  const std::size_t to = from + line_start(bytes.substr(from), last_line - first_line + 2);
  std::string kept(bytes.substr(0, from));
  kept.append(bytes.substr(to));
  return kept;
}

HourResult replay_hour(PairingState& state, std::int32_t day, const HourCopy& copy, const LeftOut& left_out,
                       RunObserver& observer) {
  std::string primary;
  std::string secondary;
  HourCopy replayed = copy;
  if (left_out.connection == kPrimaryConnection) {
    primary = without_lines(copy.primary, left_out.first_line, left_out.last_line);
    replayed.primary = primary;
  } else if (left_out.connection == kSecondaryConnection) {
    secondary = without_lines(copy.secondary, left_out.first_line, left_out.last_line);
    replayed.secondary = secondary;
  }
  HourResult result;
  {
    HourCopyOnConnections on_connections(replayed);
    result = process_hour(state, day, &observer);
  }
  const bool shifted = result.ended_by == HourEnd::stopped && left_out.connection != 0 &&
                       result.stop.connection == left_out.connection && result.stop.line >= left_out.first_line &&
                       left_out.first_line >= 1 && left_out.last_line >= left_out.first_line;
  if (shifted) result.stop.line += left_out.last_line - left_out.first_line + 1;
  return result;
}

}  // namespace corvane
