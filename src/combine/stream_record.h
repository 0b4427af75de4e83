// The layout of the hourly stream records: a header line with the hour and
// minute, then data lines with a minute offset, a millisecond count and
// comma-separated fields. Every line is exactly kRecordLength bytes.
#ifndef CORVANE_COMBINE_STREAM_RECORD_H_
#define CORVANE_COMBINE_STREAM_RECORD_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "fields/numeric_input.h"

namespace corvane {

inline constexpr std::size_t kRecordLength = 90;

// Columns 10-11 and 13-14 of the header line, width 2 each; `valid` false
// when either is not an integer field.
struct HeaderTime {
  std::int32_t hour;
  std::int32_t minute;
  bool valid;
};
HeaderTime read_header_time(const char* line);

// Columns 1-2 (width 2) and 3-7 (width 5) of a data line; `valid` false
// when either is not an integer field.
struct RecordTime {
  std::int32_t minute_offset;
  std::int32_t milliseconds;
  bool valid;
};
RecordTime read_record_time(const char* line);

// The field of a header line, or of a data line's time, that is not an
// integer, the first in reading order; {nullptr, 0} when both are.
FieldWindow refused_header_field(const char* line);
FieldWindow refused_record_time_field(const char* line);

// The width of the value fields read between commas.
inline constexpr int kValueFieldWidth = 6;

// Comma table: 11 entries (index 0 is entry 1), column numbers from 1; shared, never cleared by this code.
using CommaTable = std::array<std::int32_t, 11>;

// Counts commas in columns 7..90 and stores the column of comma n in entry n
// (n up to 11; commas after the 11th are not stored); entries beyond the count
// keep their values.
void scan_commas(const char* line, CommaTable& table);

// The number of entries scan_commas stores for `line` (at most 11).
int stored_commas(const char* line);

// The window of comma-separated field k+1 (1 <= k <= 10): from column E(k)+1,
// width E(k+1)-E(k)-1 clamped to 0.
FieldWindow comma_field_window(const char* line, const CommaTable& table, int k);

}  // namespace corvane

#endif  // CORVANE_COMBINE_STREAM_RECORD_H_
