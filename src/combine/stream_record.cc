#include "combine/stream_record.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvane {
namespace {

// Commas count from this column on.
constexpr std::size_t kFirstCommaColumn = 7;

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
  // The usual data line: columns 1-7 all digits, checked in one step on the
  // line's first eight bytes (the line holds kRecordLength of them).
  static_assert(kMinuteOffset.first == 1 && kMilliseconds.first == 3 && kMilliseconds.width == 5);
  std::uint64_t word;
  std::memcpy(&word, line, sizeof word);
  constexpr std::uint64_t kColumns = std::endian::native == std::endian::little ? 0x00FF'FFFF'FFFF'FFFFULL
                                                                                 : 0xFFFF'FFFF'FFFF'FF00ULL;
  constexpr std::uint64_t kHigh = 0xF0F0'F0F0'F0F0'F0F0ULL & kColumns;
  constexpr std::uint64_t kZeros = 0x3030'3030'3030'3030ULL & kColumns;
  constexpr std::uint64_t kSixes = 0x0606'0606'0606'0606ULL & kColumns;
  // Each byte '0'-'9': high half 3, and adding 6 keeps it 3 (carries stay in their byte).
  const std::uint64_t seven = word & kColumns;
  if ((seven & kHigh) == kZeros && ((seven + kSixes) & kHigh) == kZeros) [[likely]] {
    auto digit = [&](int k) { return static_cast<std::int32_t>(static_cast<unsigned char>(line[k]) - '0'); };
    const std::int32_t minute_offset = digit(0) * 10 + digit(1);
    const std::int32_t milliseconds = (((digit(2) * 10 + digit(3)) * 10 + digit(4)) * 10 + digit(5)) * 10 + digit(6);
    return {minute_offset, milliseconds, true};
  }
  const IntegerField minute_offset = read_integer_field(columns(line, kMinuteOffset), kMinuteOffset.width);
  const IntegerField milliseconds = read_integer_field(columns(line, kMilliseconds), kMilliseconds.width);
  return {minute_offset.value, milliseconds.value, (minute_offset.valid & milliseconds.valid) != 0};
}

namespace {

// One bit for each column from kFirstCommaColumn to the end of the line that
// holds a comma, the first column in bit 0 of `low`, column 71 in bit 0 of `high`.
struct CommaBits {
  std::uint64_t low;
  std::uint64_t high;
};
static_assert(kRecordLength - (kFirstCommaColumn - 1) <= 64 + 32);

CommaBits find_commas(const char* line) {
  const char* from = line + (kFirstCommaColumn - 1);
#if defined(__SSE2__)
  const __m128i commas = _mm_set1_epi8(',');
  auto block = [&](std::size_t at) -> std::uint64_t {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, commas)));
  };
  constexpr std::size_t kTail = kRecordLength - (kFirstCommaColumn - 1) - 64;  // columns past the low word
  static_assert(kTail > 16 && kTail <= 32);
  // The last block ends with the line and overlaps the one before it.
  return {block(0) | block(16) << 16 | block(32) << 32 | block(48) << 48,
          block(64) | (block(48 + kTail) >> (32 - kTail)) << 16};
#else
  CommaBits bits = {0, 0};
  for (std::size_t i = 0; i + kFirstCommaColumn <= kRecordLength; ++i) {
    if (from[i] != ',') continue;
    if (i < 64) bits.low |= std::uint64_t{1} << i;
    else bits.high |= std::uint64_t{1} << (i - 64);
  }
  return bits;
#endif
}

}  // namespace

[[gnu::hot, gnu::always_inline]] void scan_commas(const char* line, CommaTable& table) {
  // Only the first table.size() commas are stored, so the scan stops there.
  const CommaBits bits = find_commas(line);
  std::size_t stored = 0;
  for (std::uint64_t low = bits.low; low != 0 && stored < table.size(); low &= low - 1)
    table[stored++] = static_cast<std::int32_t>(kFirstCommaColumn) + std::countr_zero(low);
  for (std::uint64_t high = bits.high; high != 0 && stored < table.size(); high &= high - 1)
    table[stored++] = static_cast<std::int32_t>(kFirstCommaColumn) + 64 + std::countr_zero(high);
}

#pragma GCC diagnostic pop

FieldWindow refused_header_field(const char* line) { return first_refused(line, kHeaderHour, kHeaderMinute); }

FieldWindow refused_record_time_field(const char* line) { return first_refused(line, kMinuteOffset, kMilliseconds); }

int stored_commas(const char* line) {
  const CommaBits bits = find_commas(line);
  const int found = std::popcount(bits.low) + std::popcount(bits.high);
  return found < static_cast<int>(CommaTable().size()) ? found : static_cast<int>(CommaTable().size());
}

[[gnu::hot]] FieldWindow comma_field_window(const char* line, const CommaTable& table, int k) {
  std::int32_t before = table[static_cast<std::size_t>(k - 1)];
  std::int32_t after = table[static_cast<std::size_t>(k)];
  std::int32_t width = after - before - 1;
  return {line + before, width < 0 ? 0 : width};
}

}  // namespace corvane
