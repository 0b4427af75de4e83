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
  // Only the first table.size() commas are stored, so the scan stops there.
  std::size_t stored = 0;
  std::size_t index = kFirstCommaColumn - 1;
#if defined(__SSE2__)
  // Sixteen columns at a time: one bit for each byte that is a comma.
  const __m128i commas = _mm_set1_epi8(',');
  for (; index + 16 <= kRecordLength; index += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + index));
    auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, commas)));
    for (; hits != 0; hits &= hits - 1) {
      table[stored++] = static_cast<std::int32_t>(index + static_cast<std::size_t>(std::countr_zero(hits)) + 1);
      if (stored == table.size()) return;
    }
  }
#else
  if constexpr (std::endian::native == std::endian::little) {
    // Eight columns at a time: a high bit marks each byte that is a comma.
    constexpr std::uint64_t kCommas = 0x2C2C2C2C2C2C2C2CULL;
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    for (; index + 8 <= kRecordLength; index += 8) {
      std::uint64_t word;
      std::memcpy(&word, line + index, sizeof word);
      const std::uint64_t x = word ^ kCommas;
      std::uint64_t hits = ~(((x & kLow7) + kLow7) | x | kLow7);
      for (; hits != 0; hits &= hits - 1) {
        table[stored++] = static_cast<std::int32_t>(index + std::countr_zero(hits) / 8 + 1);
        if (stored == table.size()) return;
      }
    }
  }
#endif
  for (; index < kRecordLength; ++index) {
    if (line[index] != ',') continue;
    table[stored++] = static_cast<std::int32_t>(index + 1);
    if (stored == table.size()) return;
  }
}

FieldWindow comma_field_window(const char* line, const CommaTable& table, int k) {
  std::int32_t before = table[static_cast<std::size_t>(k - 1)];
  std::int32_t after = table[static_cast<std::size_t>(k)];
  std::int32_t width = after - before - 1;
  return {line + before, width < 0 ? 0 : width};
}

}  // namespace corvane
