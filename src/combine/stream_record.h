// The layout of the hourly stream records: a header line with the hour and
// minute, then data lines with a minute offset, a millisecond count and
// comma-separated fields. Every line is exactly kRecordLength bytes.
#ifndef CORVANE_COMBINE_STREAM_RECORD_H_
#define CORVANE_COMBINE_STREAM_RECORD_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// read_record_time of two data lines at once.
struct RecordTimes {
  RecordTime first;
  RecordTime second;
};
RecordTimes read_record_times(const char* first, const char* second);

// The field of a header line, or of a data line's time, that is not an
// integer, the first in reading order; {nullptr, 0} when both are.
FieldWindow refused_header_field(const char* line);
FieldWindow refused_record_time_field(const char* line);

// The width of the value fields read between commas.
inline constexpr int kValueFieldWidth = 6;

// Where a line's commas stand: bit i (of low, then high) for column i + 1.
struct LineCommas {
  std::uint64_t low;
  std::uint64_t high;
};

// Commas count from this column to the end of the line.
inline constexpr int kFirstCommaColumn = 7;

// The commas of `all` (every column of a line of kRecordLength bytes, so
// none past its end) that count. The high word stays as it is: built in one
// step with the low one, it would be read back whole from the two halves the
// line read stores, and wait for them.
inline LineCommas counted_commas(LineCommas all) {
  static_assert(kRecordLength > 64 && kRecordLength < 128);
  return {all.low & ~((std::uint64_t{1} << (kFirstCommaColumn - 1)) - 1), all.high};
}

// The commas of a line of kRecordLength bytes that count.
LineCommas find_commas(const char* line);

// The comma table: 11 entries, each the column (from 1) of a comma, 0 until a
// scan stores one. Both streams share it for the whole run; nothing clears it.
// A scan of a line with n commas that count stores the column of its k-th
// comma in entry k for k up to min(n, 11); the other entries keep their values.
//
// A scan keeps the line's comma bits instead of storing columns; they become
// entries when asked for, or when a third scan would have to be kept. A scan
// of a line with 11 commas that count sets every entry, so the scans before
// it are dropped.
class CommaTable {
 public:
  using Entries = std::array<std::int32_t, 11>;

  CommaTable() = default;
  explicit CommaTable(const Entries& entries) : settled_(entries) {}

  static constexpr std::size_t size() { return Entries().size(); }

  // Entry i + 1 (i from 0 to 10).
  std::int32_t operator[](std::size_t i) const;
  Entries entries() const;
  // Every entry set to `column`.
  void fill(std::int32_t column);

  // The scan of a line with these commas that count.
  void scan(LineCommas commas) {
    if (kept_count_ == 2) settle_oldest();
    kept_[kept_count_++] = commas;
  }

  // The same for a line with at least 11 commas that count.
  void scan_full(LineCommas commas) {
    kept_[0] = commas;
    kept_count_ = 1;
    tail_kept_ = false;
  }

  // scan_full of the first line, then scan of the second.
  void scan_full_then(LineCommas full, LineCommas next) {
    kept_[0] = full;
    kept_[1] = next;
    kept_count_ = 2;
    tail_kept_ = false;
  }

  // scan_full_then for a second line (of kRecordLength bytes) whose commas
  // are given in its first 64 columns only: its columns from 65 on are kept
  // and marked only when the table is read.
  void scan_full_then_low(LineCommas full, std::uint64_t next_low, const char* next_line) {
    kept_[0] = full;
    kept_[1] = {next_low, 0};
    kept_count_ = 2;
    std::memcpy(tail_.data(), next_line + 64, tail_.size());
    tail_kept_ = true;
  }

 private:
  void settle_oldest();
  // Kept scan k, its commas past column 64 marked from the kept columns.
  LineCommas kept_scan(int k) const;

  // The kept scans, oldest first, over the settled entries.
  LineCommas kept_[2] = {};
  int kept_count_ = 0;
  Entries settled_ = {};
  // Columns 65 on of the second kept line, when its high commas are not in
  // kept_[1] (scan_full_then_low).
  std::array<char, kRecordLength - 64> tail_ = {};
  bool tail_kept_ = false;
};

// Counts commas in columns 7..90 and stores the column of comma n in entry n
// (n up to 11; commas after the 11th are not stored); entries beyond the count
// keep their values.
void scan_commas(const char* line, CommaTable& table);

// The number of entries scan_commas stores for `line` (at most 11).
int stored_commas(const char* line);

// The window of comma-separated field k+1 (1 <= k <= 10): from column E(k)+1,
// width E(k+1)-E(k)-1 clamped to 0. One that is not empty starts at column
// kFirstCommaColumn + 1 or later: entries fill from entry 1, so E(k) is still 0
// only while E(k+1) is too. read_value_field relies on the 5 bytes before it.
static_assert(kFirstCommaColumn >= 5);  // the window starts at line + E(k)
FieldWindow comma_field_window(const char* line, const CommaTable& table, int k);

// The scan of a primary line, then the windows of fields 8 and 9
// (comma_field_window with k 7 and 8). Only the low word of `commas` (those
// that count in columns 1 to 64) is looked at; the rest come from the line
// when they are needed.
struct PrimaryWindows {
  FieldWindow field8;
  FieldWindow field9;
};
PrimaryWindows scan_primary_line(const char* line, LineCommas commas, CommaTable& table);

// The scan of a secondary line with these commas, then the window of field 2.
FieldWindow scan_secondary_line(const char* line, LineCommas commas, CommaTable& table);

}  // namespace corvane

#endif  // CORVANE_COMBINE_STREAM_RECORD_H_
