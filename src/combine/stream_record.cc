#include "combine/stream_record.h"

#include <bit>
#include <cstring>

#include "kernels/kernels.h"

namespace corvane {
namespace {

// A fixed-column integer field: its first column (from 1) and its width.
struct Columns {
  int first;
  int width;
};
constexpr Columns kHeaderHour = {10, 2};
constexpr Columns kHeaderMinute = {13, 2};
constexpr Columns kMinuteOffset = {1, 2};
constexpr Columns kMilliseconds = {3, 5};

FieldWindow columns(const char* line, Columns field) { return {line + (field.first - 1), field.width}; }

// The first of two fields that is not an integer, or {nullptr, 0}.
FieldWindow first_refused(const char* line, Columns first, Columns second) {
  for (Columns field : {first, second})
    if (!read_integer_field(columns(line, field), field.width).valid) return columns(line, field);
  return {nullptr, 0};
}

}  // namespace

HeaderTime read_header_time(const char* line) {
  const IntegerField hour = read_integer_field(columns(line, kHeaderHour), kHeaderHour.width);
  const IntegerField minute = read_integer_field(columns(line, kHeaderMinute), kHeaderMinute.width);
  return {hour.value, minute.value, (hour.valid & minute.valid) != 0};
}

RecordTime read_record_time(const char* line) {
  const IntegerField minute_offset = read_integer_field(columns(line, kMinuteOffset), kMinuteOffset.width);
  const IntegerField milliseconds = read_integer_field(columns(line, kMilliseconds), kMilliseconds.width);
  return {minute_offset.value, milliseconds.value, (minute_offset.valid & milliseconds.valid) != 0};
}

RecordTimes read_record_times(const char* first, const char* second) {
  // The usual pair: columns 1-7 of both lines all digits (the lines hold
  // kRecordLength bytes).
  static_assert(kMinuteOffset.first == 1 && kMilliseconds.first == 3 && kMilliseconds.width == 5);
  const PairTimes times = kernels::chosen::pair_times(first, second);
  if (times.digits) [[likely]]
    return {{times.first.minute_offset, times.first.milliseconds, true},
            {times.second.minute_offset, times.second.milliseconds, true}};
  return {read_record_time(first), read_record_time(second)};
}

LineCommas find_commas(const char* line) {
  const ByteMarks marks = kernels::chosen::mark_bytes(line, kRecordLength, ',');
  return counted_commas({marks.low, marks.high});
}

namespace {

// Stores the columns of the first commas (up to 11) in the entries from the first on.
void store(LineCommas commas, CommaTable::Entries& entries) {
  std::size_t stored = 0;
  for (std::uint64_t low = commas.low; low != 0 && stored < entries.size(); low &= low - 1)
    entries[stored++] = 1 + std::countr_zero(low);
  for (std::uint64_t high = commas.high; high != 0 && stored < entries.size(); high &= high - 1)
    entries[stored++] = 65 + std::countr_zero(high);
}

// The column of comma n (from 1), or 0 when there are fewer.
std::int32_t nth_column(LineCommas commas, int n) {
  for (std::uint64_t low = commas.low; low != 0; low &= low - 1)
    if (--n == 0) return 1 + std::countr_zero(low);
  for (std::uint64_t high = commas.high; high != 0; high &= high - 1)
    if (--n == 0) return 65 + std::countr_zero(high);
  return 0;
}

// Field k + 1 between the columns of entries k and k + 1.
FieldWindow window_between(const char* line, std::int32_t before, std::int32_t after) {
  const std::int32_t width = after - before - 1;
  return {line + before, width < 0 ? 0 : width};
}

}  // namespace

LineCommas CommaTable::kept_scan(int k) const {
  if (k != 1 || !tail_kept_) return kept_[k];
  return {kept_[1].low, kernels::chosen::mark_bytes(tail_.data(), tail_.size(), ',').low};
}

std::int32_t CommaTable::operator[](std::size_t i) const {
  const int n = static_cast<int>(i) + 1;
  for (int k = kept_count_ - 1; k >= 0; --k)
    if (const std::int32_t column = nth_column(kept_scan(k), n)) return column;
  return settled_[i];
}

CommaTable::Entries CommaTable::entries() const {
  Entries all;
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = (*this)[i];
  return all;
}

void CommaTable::fill(std::int32_t column) {
  settled_.fill(column);
  kept_count_ = 0;
  tail_kept_ = false;
}

void CommaTable::settle_oldest() {
  store(kept_[0], settled_);
  kept_[0] = kept_scan(1);
  kept_count_ = 1;
  tail_kept_ = false;
}

void scan_commas(const char* line, CommaTable& table) { table.scan(find_commas(line)); }

[[gnu::hot]] PrimaryWindows scan_primary_line(const char* line, LineCommas commas, CommaTable& table) {
  // The usual line: 11 commas or more in the low word, which then sets every
  // entry. Entries 7 to 9 are its commas 7 to 9.
  std::uint64_t from7 = commas.low;
  for (int k = 0; k < 6; ++k) from7 &= from7 - 1;
  const std::uint64_t from8 = from7 & (from7 - 1);
  const std::uint64_t from9 = from8 & (from8 - 1);
  const std::uint64_t from10 = from9 & (from9 - 1);
  const std::uint64_t from11 = from10 & (from10 - 1);
  if (from11 != 0) [[likely]] {
    table.scan_full(commas);
    const std::int32_t e7 = 1 + std::countr_zero(from7);
    const std::int32_t e8 = 1 + std::countr_zero(from8);
    const std::int32_t e9 = 1 + std::countr_zero(from9);
    return {{line + e7, e8 - e7 - 1}, {line + e8, e9 - e8 - 1}};
  }
  table.scan({commas.low, find_commas(line).high});
  return {comma_field_window(line, table, 7), comma_field_window(line, table, 8)};
}

[[gnu::hot]] FieldWindow scan_secondary_line(const char* line, LineCommas commas, CommaTable& table) {
  table.scan(commas);
  // The usual line: two commas or more in the low word, its entries 1 and 2.
  const std::uint64_t from2 = commas.low & (commas.low - 1);
  if (from2 != 0) [[likely]] {
    const std::int32_t e1 = 1 + std::countr_zero(commas.low);
    const std::int32_t e2 = 1 + std::countr_zero(from2);
    return {line + e1, e2 - e1 - 1};
  }
  return comma_field_window(line, table, 1);
}

FieldWindow refused_header_field(const char* line) { return first_refused(line, kHeaderHour, kHeaderMinute); }

FieldWindow refused_record_time_field(const char* line) { return first_refused(line, kMinuteOffset, kMilliseconds); }

namespace {

// Each byte of the result: the marks in that byte of `bits`.
std::uint64_t marks_a_byte(std::uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555;
  bits = (bits & 0x3333333333333333) + ((bits >> 2) & 0x3333333333333333);
  return (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0f;
}

// The marks of both words in word steps: without a count instruction in the
// machine's base set, std::popcount is a library call, twice a line.
int marks_in(LineCommas bits) {
  return static_cast<int>(((marks_a_byte(bits.low) + marks_a_byte(bits.high)) * 0x0101010101010101) >> 56);
}

}  // namespace

int stored_commas(const char* line) {
  const int found = marks_in(find_commas(line));
  return found < static_cast<int>(CommaTable::size()) ? found : static_cast<int>(CommaTable::size());
}

FieldWindow comma_field_window(const char* line, const CommaTable& table, int k) {
  return window_between(line, table[static_cast<std::size_t>(k - 1)], table[static_cast<std::size_t>(k)]);
}

}  // namespace corvane
