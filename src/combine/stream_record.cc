#include "combine/stream_record.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The two per-record steps are inlined into the pair loop when the program is
// linked with link-time optimisation; left to itself the compiler keeps them
// out of it. Without it they stay ordinary calls, which GCC would warn about.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
[[gnu::hot, gnu::always_inline]] RecordTime read_record_time(const char* line) {
  // The usual data line: columns 1-7 all digits, checked and converted in a
  // few steps on the line's first eight bytes (the line holds kRecordLength
  // of them), column 1 in the lowest byte.
  static_assert(kMinuteOffset.first == 1 && kMilliseconds.first == 3 && kMilliseconds.width == 5);
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t word;
    std::memcpy(&word, line, sizeof word);
    // Each byte less '0'. A byte below '0' borrows only from those above it,
    // so the lowest byte that is no digit is the first to show: 10 or more
    // (bit 7 once 0x76 is added) or a borrow (bit 7 already).
    const std::uint64_t digits = word - 0x3030'3030'3030'3030ULL;
    if (((digits | (digits + 0x7676'7676'7676'7676ULL)) & 0x0080'8080'8080'8080ULL) == 0) [[likely]] {
      // Each byte ten times itself plus the next: columns 1-2 in the lowest.
      const std::uint64_t pairs = digits * 10 + (digits >> 8);
      // Columns 3-7 as the last five of eight digits (the eighth byte gone),
      // then pairs, then the two fours joined.
      std::uint64_t eight = digits >> 16 << 24;
      eight = eight * 10 + (eight >> 8);
      eight = ((eight & 0x0000'00FF'0000'00FF) * (100 + (1000000ULL << 32)) +
               ((eight >> 16) & 0x0000'00FF'0000'00FF) * (1 + (10000ULL << 32))) >> 32;
      return {static_cast<std::int32_t>(pairs & 0xFF), static_cast<std::int32_t>(eight), true};
    }
  }
  const IntegerField minute_offset = read_integer_field(columns(line, kMinuteOffset), kMinuteOffset.width);
  const IntegerField milliseconds = read_integer_field(columns(line, kMilliseconds), kMilliseconds.width);
  return {minute_offset.value, milliseconds.value, (minute_offset.valid & milliseconds.valid) != 0};
}

[[gnu::hot, gnu::always_inline]] RecordTimes read_record_times(const char* first, const char* second) {
#if defined(__SSE2__)
  // The usual pair: columns 1-7 of both lines all digits. The first eight
  // bytes of each (the lines hold kRecordLength), less '0', side by side.
  const __m128i bytes = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(first)),
                                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(second)));
  const __m128i digits = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  const unsigned small = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(digits, _mm_set1_epi8(9)), digits)));
  if ((small & 0x7F7F) == 0x7F7F) [[likely]] {
    // Columns 1-2, 3-4, 5-6 and 7 of a line weighted in pairs: the minute
    // offset, then the milliseconds in three parts (column 8 weighs nothing).
    const __m128i weights = _mm_setr_epi16(10, 1, 10000, 1000, 100, 10, 1, 0);
    const __m128i zero = _mm_setzero_si128();
    const __m128i parts1 = _mm_madd_epi16(_mm_unpacklo_epi8(digits, zero), weights);
    const __m128i parts2 = _mm_madd_epi16(_mm_unpackhi_epi8(digits, zero), weights);
    // Offsets and the first parts, then the other parts; first line, second line.
    const __m128i front = _mm_unpacklo_epi32(parts1, parts2);
    const __m128i back = _mm_unpackhi_epi32(parts1, parts2);
    const __m128i millis = _mm_add_epi32(_mm_add_epi32(back, _mm_srli_si128(back, 8)), _mm_srli_si128(front, 8));
    const auto offsets = static_cast<std::uint64_t>(_mm_cvtsi128_si64(front));
    const auto counts = static_cast<std::uint64_t>(_mm_cvtsi128_si64(millis));
    auto low = [](std::uint64_t two) { return static_cast<std::int32_t>(two & 0xFFFF'FFFF); };
    return {{low(offsets), low(counts), true}, {low(offsets >> 32), low(counts >> 32), true}};
  }
#endif
  return {read_record_time(first), read_record_time(second)};
}

#pragma GCC diagnostic pop

LineCommas find_commas(const char* line) {
#if defined(__SSE2__)
  const __m128i commas = _mm_set1_epi8(',');
  auto block = [&](std::size_t at) -> std::uint64_t {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + at));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, commas)));
  };
  // The last block ends with the line and overlaps the one before it.
  constexpr std::size_t kLast = kRecordLength - 16;
  static_assert(kLast > 64 && kLast < 80);
  return counted_commas({block(0) | block(16) << 16 | block(32) << 32 | block(48) << 48,
                         block(64) | block(kLast) << (kLast - 64)});
#else
  LineCommas bits = {0, 0};
  for (std::size_t i = 0; i < kRecordLength; ++i) {
    if (line[i] != ',') continue;
    if (i < 64) bits.low |= std::uint64_t{1} << i;
    else bits.high |= std::uint64_t{1} << (i - 64);
  }
  return counted_commas(bits);
#endif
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

std::int32_t CommaTable::operator[](std::size_t i) const {
  const int n = static_cast<int>(i) + 1;
  for (int k = kept_count_ - 1; k >= 0; --k)
    if (const std::int32_t column = nth_column(kept_[k], n)) return column;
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
}

void CommaTable::settle_oldest() {
  store(kept_[0], settled_);
  kept_[0] = kept_[1];
  kept_count_ = 1;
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

int stored_commas(const char* line) {
  const LineCommas bits = find_commas(line);
  const int found = std::popcount(bits.low) + std::popcount(bits.high);
  return found < static_cast<int>(CommaTable::size()) ? found : static_cast<int>(CommaTable::size());
}

FieldWindow comma_field_window(const char* line, const CommaTable& table, int k) {
  return window_between(line, table[static_cast<std::size_t>(k - 1)], table[static_cast<std::size_t>(k)]);
}

}  // namespace corvane
