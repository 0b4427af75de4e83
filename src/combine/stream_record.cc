#include "combine/stream_record.h"

namespace corvane {
namespace {

// Commas count from this column on.
constexpr std::size_t kFirstCommaColumn = 7;

FieldWindow columns(const char* line, int first, int count) { return {line + (first - 1), count}; }

}  // namespace

HeaderTime read_header_time(const char* line) {
  HeaderTime time;
  time.hour = read_integer_field(columns(line, 10, 2), 2);
  time.minute = read_integer_field(columns(line, 13, 2), 2);
  return time;
}

RecordTime read_record_time(const char* line) {
  RecordTime time;
  time.minute_offset = read_integer_field(columns(line, 1, 2), 2);
  time.milliseconds = read_integer_field(columns(line, 3, 5), 5);
  return time;
}

void scan_commas(const char* line, CommaTable& table) {
  std::size_t count = 0;
  for (std::size_t column = kFirstCommaColumn; column <= kRecordLength; ++column) {
    if (line[column - 1] != ',') continue;
    ++count;
    if (count <= table.size()) table[count - 1] = static_cast<std::int32_t>(column);
  }
}

FieldWindow comma_field_window(const char* line, const CommaTable& table, int k) {
  std::int32_t before = table[static_cast<std::size_t>(k - 1)];
  std::int32_t after = table[static_cast<std::size_t>(k)];
  std::int32_t width = after - before - 1;
  return {line + before, width < 0 ? 0 : width};
}

}  // namespace corvane
