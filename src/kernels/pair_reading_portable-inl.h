// The usual pair's reading in 64-bit words: a line's time columns, or a
// value field, in one word each.
#ifndef CORVANE_KERNELS_PAIR_READING_PORTABLE_INL_H_
#define CORVANE_KERNELS_PAIR_READING_PORTABLE_INL_H_

#include "fields/numeric_input.h"
#include "kernels/pair_reading.h"
#include "kernels/words.h"

namespace corvane::kernels::portable {

namespace pair_detail {

// Two doubles side by side, for the two stamps' arithmetic in step.
using DoublePair = double __attribute__((vector_size(16)));

// Columns 1-7 of a line, when all are digits. Each byte less '0': a byte
// below '0' borrows only from those above it, so the lowest byte that is no
// digit is the first to show, as 10 or more (bit 7 once 0x76 is added) or a
// borrow (bit 7 already).
inline bool time_digits(const char* line, TimeDigits* time) {
  const std::uint64_t digits = load_word(line) - kOnes * '0';
  if (((digits | (digits + 0x7676'7676'7676'7676ULL)) & 0x0080'8080'8080'8080ULL) != 0) return false;
  // Each byte ten times itself plus the next: columns 1-2 in the lowest.
  const std::uint64_t pairs = digits * 10 + (digits >> 8);
  // Columns 3-7 as the last five of eight digits (the eighth byte gone),
  // then pairs, then the two fours joined.
  std::uint64_t eight = digits >> 16 << 24;
  eight = eight * 10 + (eight >> 8);
  eight = ((eight & 0x0000'00FF'0000'00FF) * (100 + (1000000ULL << 32)) +
           ((eight >> 16) & 0x0000'00FF'0000'00FF) * (1 + (10000ULL << 32))) >> 32;
  *time = {static_cast<std::int32_t>(pairs & 0xFF), static_cast<std::int32_t>(eight)};
  return true;
}

// The field's 8 bytes that end with its last character, the bytes before it
// cleared: a digit becomes 0-9, the point 0 (see value_field_word). The
// load takes the comma too, which is shifted out: it stands at byte 7 or later.
inline std::uint64_t value_word(ValueEnd f) {
  const std::uint64_t kept = f.n == 0 ? 0 : ~std::uint64_t{0} << (8 * (8 - f.n));
  return ((load_word(f.line + f.comma - 7) << 8) ^ 0x302E'3030'3030'3030ULL) & kept;
}

// 0x80 in each byte that is not a digit, and in byte 6 unless it held the point.
inline std::uint64_t others(std::uint64_t x) { return ((x + 0x767F'7676'7676'7676ULL) | x) & kHighBits; }

}  // namespace pair_detail

inline PairTimes pair_times(const char* first, const char* second) {
  PairTimes times;
  const bool first_digits = pair_detail::time_digits(first, &times.first);
  const bool second_digits = pair_detail::time_digits(second, &times.second);
  times.digits = first_digits & second_digits;
  return times;
}

[[gnu::always_inline]] inline PairShape read_pair(const char* primary, const char* secondary, const HourStamps& hour,
                                                  ValueEnd field2, ValueEnd field9, ValueEnd field8,
                                                  DayValues* values) {
  using namespace pair_detail;
  const PairTimes t = pair_times(primary, secondary);
  if (!t.digits) return PairShape::other_times;
  const DoublePair start = {hour.primary_start, hour.secondary_start};
  const DoublePair minutes = {static_cast<double>(hour.primary_minute + t.first.minute_offset),
                              static_cast<double>(hour.secondary_minute + t.second.minute_offset)};
  const DoublePair millis = {static_cast<double>(t.first.milliseconds), static_cast<double>(t.second.milliseconds)};
  const DoublePair stamps = (start + minutes / 1440.0) + millis / 86400000.0;
  values->primary_stamp = stamps[0];
  values->secondary_stamp = stamps[1];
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
