// The usual pair's reading in 64-bit words: a line's time columns, or a
// value field, in one word each.
#ifndef CORVANE_KERNELS_PAIR_READING_PORTABLE_INL_H_
#define CORVANE_KERNELS_PAIR_READING_PORTABLE_INL_H_

#include "combine/time_stamp.h"
#include "fields/numeric_input.h"
#include "kernels/pair_reading.h"
#include "kernels/words.h"

namespace corvane::kernels::portable {

namespace pair_detail {

// A line's first eight bytes, each less '0'. A byte below '0' borrows only
// from those above it, so the lowest byte that is no digit is the first to
// show, as 10 or more (bit 7 once 0x76 is added) or a borrow (bit 7 already).
inline std::uint64_t time_bytes(const char* line) { return load_word(line) - kOnes * '0'; }

// 0x80 in byte k (0 to 6) when column k + 1 is no digit, or a column before it.
inline std::uint64_t time_others(std::uint64_t bytes) {
  return (bytes | (bytes + 0x7676'7676'7676'7676ULL)) & 0x0080'8080'8080'8080ULL;
}

// Columns 1-2 and 3-7 of time bytes that are digits. Each byte ten times
// itself plus the next (no byte carries: at most 99) gives the pairs of
// columns 1-2, 3-4 and 5-6 in bytes 0, 2 and 4; as 16-bit lanes, one
// multiply adds 100 times the second to the third (at most 9999, and the
// lanes below do not reach it); column 7 is taken alone (column 8 is
// anything).
inline TimeDigits time_digits(std::uint64_t bytes) {
  const std::uint64_t pairs = (bytes * 10 + (bytes >> 8)) & 0x0000'00FF'00FF'00FFULL;
  const auto four = static_cast<std::int32_t>(((pairs * (1 + (100 << 16))) >> 32) & 0xFFFF);
  const auto seventh = static_cast<std::int32_t>((bytes >> 48) & 0xFF);
  return {static_cast<std::int32_t>(pairs & 0xFF), four * 10 + seventh};
}

// 0xFF in the top n bytes of a word (n from 0 to 7).
inline constexpr std::uint64_t kKeptBytes[8] = {
    0, 0xFF00'0000'0000'0000ULL, 0xFFFF'0000'0000'0000ULL, 0xFFFF'FF00'0000'0000ULL,
    0xFFFF'FFFF'0000'0000ULL, 0xFFFF'FFFF'FF00'0000ULL, 0xFFFF'FFFF'FFFF'0000ULL, 0xFFFF'FFFF'FFFF'FF00ULL};

// The field's 8 bytes that end with its last character, the bytes before it
// cleared: a digit becomes 0-9, the point 0 (see value_field_word). The
// load takes the comma too, which is shifted out: it stands at byte 7 or later.
inline std::uint64_t value_word(ValueEnd f) {
  return ((load_word(f.line + f.comma - 7) << 8) ^ 0x302E'3030'3030'3030ULL) & kKeptBytes[f.n & 7];
}

// 0x80 in each byte that is not a digit, and in byte 6 unless it held the point.
inline std::uint64_t others(std::uint64_t x) { return ((x + 0x767F'7676'7676'7676ULL) | x) & kHighBits; }

}  // namespace pair_detail

inline PairTimes pair_times(const char* first, const char* second) {
  using namespace pair_detail;
  const std::uint64_t a = time_bytes(first);
  const std::uint64_t b = time_bytes(second);
  if ((time_others(a) | time_others(b)) != 0) return {{}, {}, false};
  return {time_digits(a), time_digits(b), true};
}

[[gnu::always_inline]] inline PairShape read_pair(const char* primary, const char* secondary, const HourStamps& hour,
                                                  ValueEnd field2, ValueEnd field9, ValueEnd field8,
                                                  DayValues* values) {
  using namespace pair_detail;
  const PairTimes t = pair_times(primary, secondary);
  if (!t.digits) return PairShape::other_times;
  values->primary_stamp = stamp_in_hour(hour.primary_start, hour.primary_minute + t.first.minute_offset,
                                        t.first.milliseconds);
  values->secondary_stamp = stamp_in_hour(hour.secondary_start, hour.secondary_minute + t.second.minute_offset,
                                          t.second.milliseconds);
  const std::uint64_t x2 = value_word(field2);
  const std::uint64_t x9 = value_word(field9);
  const std::uint64_t x8 = value_word(field8);
  if ((others(x2) | others(x9) | others(x8)) != 0) [[unlikely]]
    return PairShape::other_values;
  values->secondary_field2 = numeric_detail::value_field_value(x2);
  values->primary_field9 = numeric_detail::value_field_value(x9);
  values->primary_field8 = numeric_detail::value_field_value(x8);
  return PairShape::usual;
}

}  // namespace corvane::kernels::portable

#endif  // CORVANE_KERNELS_PAIR_READING_PORTABLE_INL_H_
