// The pairs that read_usual_pair leaves, read in one pass too: the commas
// picked from the lines' masks, each value field converted in one step.
#ifndef CORVANE_COMBINE_GENERAL_PAIR_INL_H_
#define CORVANE_COMBINE_GENERAL_PAIR_INL_H_

#include <bit>
#include <cstddef>

#include "combine/day_values.h"
#include "combine/stream_record.h"
#include "combine/time_stamp.h"
#include "combine/usual_pair.h"
#include "fields/numeric_input.h"
#include "kernels/kernels.h"

namespace corvane {

namespace general_detail {

// The texts the usual field's shapes leave: the plain number's kernel, else
// the field reader. Out of line, so that those shapes' path stays short.
[[gnu::noinline]] inline RealField read_plain_value(FieldWindow window, std::size_t n) {
  kernels::PlainNumber number;
  if (kernels::chosen::plain_number(window.start, n, &number)) return {kernels::value_of(number), true};
  return numeric_detail::read_other_value_field(window, kValueFieldWidth);
}

}  // namespace general_detail

// read_value_field(window, kValueFieldWidth), bit for bit: the usual field,
// digits with a point anywhere, or blanks and a sign before the usual field
// in a few steps; the plain number's kernel, then the field reader, for
// every other text.
// Precondition: as read_value_field's.
inline RealField read_general_value(FieldWindow window) {
  static_assert(kValueFieldWidth == static_cast<int>(kValueTextMost));
  const std::size_t length = static_cast<std::size_t>(window.length);
  const std::size_t n = length < kValueTextMost ? length : kValueTextMost;
  if constexpr (std::endian::native == std::endian::little) {
    if (n >= 3) {
      const std::uint64_t x = numeric_detail::value_field_word(window, static_cast<std::uint32_t>(n));
      const std::uint64_t others = numeric_detail::value_field_others(x);
      if (others == 0) return {numeric_detail::value_field_value(x), true};
      if ((others & 0x8080'8000'0000'0000ULL) == 0)
        return numeric_detail::read_value_field_after_blanks(window, static_cast<std::uint32_t>(n), x, others);
    }
  }
  kernels::PlainNumber number;
  if (kernels::chosen::plain_digits(window.start, n, &number)) return {kernels::value_of(number), true};
  return general_detail::read_plain_value(window, n);
}

// The pair kernel's read_pair, for a pair whose time columns it found not
// all digits: when they hold blanks only before each field's digits, read
// from copies with those blanks as zeros; other_times for any other layout.
[[gnu::noinline]] inline PairShape read_pair_blank_times(const char* primary, const char* secondary,
                                                         const HourStamps& hour, ValueEnd field2, ValueEnd field9,
                                                         ValueEnd field8, DayValues* values) {
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  const bool primary_taken = kernels::blanks_as_zeros(kernels::load_word(primary), &first);
  const bool secondary_taken = kernels::blanks_as_zeros(kernels::load_word(secondary), &second);
  if (!(primary_taken & secondary_taken)) return PairShape::other_times;
  char primary_time[8];
  char secondary_time[8];
  kernels::store_word(primary_time, first);
  kernels::store_word(secondary_time, second);
  return kernels::chosen::read_pair(primary_time, secondary_time, hour, field2, field9, field8, values);
}

// A primary line's commas past column 64 (kRecordLength columns) when they
// and those of its first 64 make 11 or more, else 0; `from10` is its commas
// in the first 64 from the 10th on, and 9 stand there.
inline std::uint64_t late_commas(const char* primary, std::uint64_t from10) {
  static_assert(kRecordLength > 64 && kRecordLength <= 128);
  const std::uint64_t high = kernels::chosen::mark_bytes(primary + 64, kRecordLength - 64, ',').low;
  const bool full = from10 != 0 ? high != 0 : (high & (high - 1)) != 0;
  return full ? high : 0;
}

namespace general_detail {

// The window of the characters a value field reads: `text` itself.
inline FieldWindow text_window(kernels::ValueText text) {
  return {text.end - text.n, static_cast<std::int32_t>(text.n)};
}

// read_general_value of each of the three, for texts read_values leaves.
[[gnu::noinline]] inline bool read_values_one_by_one(kernels::ValueText field2, kernels::ValueText field9,
                                                     kernels::ValueText field8, DayValues* values) {
  const RealField value2 = read_general_value(text_window(field2));
  const RealField value9 = read_general_value(text_window(field9));
  const RealField value8 = read_general_value(text_window(field8));
  values->secondary_field2 = value2.value;
  values->primary_field9 = value9.value;
  values->primary_field8 = value8.value;
  return value2.valid & value9.valid & value8.valid;
}

}  // namespace general_detail

// The characters of a field that ends at `end` (its first 6 at most).
inline kernels::ValueText value_text(ValueEnd end) { return {end.line + end.comma, end.n}; }

// read_general_value of the three fields (each window's first
// kValueTextMost characters, read as the whole window) into `values`; false
// when one is not a number. The three at once where the kernel takes them.
// Out of line, so that the usual pair's loop pays nothing for it.
// Precondition: each field starts at byte 7 or later of a line read.
[[gnu::noinline]] inline bool read_general_values(kernels::ValueText field2, kernels::ValueText field9,
                                                  kernels::ValueText field8, DayValues* values) {
  if (kernels::chosen::read_values(field2, field9, field8, values)) [[likely]]
    return true;
  return general_detail::read_values_one_by_one(field2, field9, field8, values);
}

namespace general_detail {

// The commas without the lowest one.
inline LineCommas without_lowest(LineCommas commas) {
  const std::uint64_t low_empty = commas.low == 0;
  return {commas.low & (commas.low - 1), commas.high & (commas.high - low_empty)};
}

// The byte of the lowest comma (there is one).
inline std::size_t lowest(LineCommas commas) {
  return commas.low != 0 ? static_cast<std::size_t>(std::countr_zero(commas.low))
                         : 64 + static_cast<std::size_t>(std::countr_zero(commas.high));
}

// Both lines' scans: the primary's, which sets every entry when it has 11
// commas or more, then the secondary's.
inline void scan_pair(CommaTable& table, LineCommas primary, bool primary_full, LineCommas secondary) {
  if (primary_full) {
    table.scan_full_then(primary, secondary);
  } else {
    table.scan(primary);
    table.scan(secondary);
  }
}

// read_general_pair for time columns of any other layout: each read as
// read_record_times reads it.
[[gnu::noinline]] inline bool read_general_times(const char* primary, const char* secondary, const HourStamps& hour,
                                                 ValueEnd end2, ValueEnd end9, ValueEnd end8, CommaTable& table,
                                                 LineCommas primary_all, bool primary_full,
                                                 LineCommas secondary_commas, DayValues& values) {
  const RecordTimes times = read_record_times(primary, secondary);
  if (!(times.first.valid & times.second.valid) ||
      !read_general_values(value_text(end2), value_text(end9), value_text(end8), &values))
    return false;
  values.primary_stamp =
      stamp_in_hour(hour.primary_start, hour.primary_minute + times.first.minute_offset, times.first.milliseconds);
  values.secondary_stamp = stamp_in_hour(hour.secondary_start, hour.secondary_minute + times.second.minute_offset,
                                         times.second.milliseconds);
  scan_pair(table, primary_all, primary_full, secondary_commas);
  return true;
}

}  // namespace general_detail

// A pair whose primary line has 9 commas or more that count and whose
// secondary line has 2 or more, whatever the columns of the commas, the
// widths, signs and blanks of the fields and the layout of the time columns:
// both lines scanned into the table, `values` as reading field by field
// gives them, and true. `primary_commas` needs only its low word (the
// primary's first 64 columns); the rest are marked here. False for any other
// pair, or one with a field that is not a number, with the table as it was.
inline bool read_general_pair(const char* primary, LineCommas primary_commas, const char* secondary,
                              LineCommas secondary_commas, const HourStamps& hour, CommaTable& table,
                              DayValues& values) {
  using namespace general_detail;
  static_assert(kRecordLength > 64 && kRecordLength <= 128);
  const LineCommas primary_all = {primary_commas.low,
                                  kernels::chosen::mark_bytes(primary + 64, kRecordLength - 64, ',').low};
  std::size_t comma7;
  std::size_t comma8;
  std::size_t comma9;
  bool primary_full;
  // Commas 7 to 9 in the first 64 columns (the 11th may stand past them):
  // one word at a time.
  std::uint64_t low7 = primary_all.low;
  for (int k = 0; k < 6; ++k) low7 &= low7 - 1;
  const std::uint64_t low8 = low7 & (low7 - 1);
  const std::uint64_t low9 = low8 & (low8 - 1);
  if (low9 != 0) [[likely]] {
    const std::uint64_t low10 = low9 & (low9 - 1);
    const std::uint64_t high = primary_all.high;
    // 11 or more: the 11th low or any high when 10 stand low, two high when 9.
    primary_full = low10 != 0 ? ((low10 & (low10 - 1)) | high) != 0 : (high & (high - 1)) != 0;
    comma7 = kernels::chosen::lowest_bit(low7);
    comma8 = kernels::chosen::lowest_bit(low8);
    comma9 = kernels::chosen::lowest_bit(low9);
  } else {
    LineCommas from7 = primary_all;
    for (int k = 0; k < 6; ++k) from7 = without_lowest(from7);
    const LineCommas from8 = without_lowest(from7);
    const LineCommas from9 = without_lowest(from8);
    if ((from9.low | from9.high) == 0) return false;
    const LineCommas from11 = without_lowest(without_lowest(from9));
    primary_full = (from11.low | from11.high) != 0;
    comma7 = lowest(from7);
    comma8 = lowest(from8);
    comma9 = lowest(from9);
  }
  const LineCommas from2 = without_lowest(secondary_commas);
  if ((from2.low | from2.high) == 0) return false;
  const std::size_t comma1 = lowest(secondary_commas);
  const std::size_t comma2 = lowest(from2);
  // The kernel reads at most 6 characters of a field, as if a comma ended
  // them: the comma's distance to the next is 1 to 7 for the fields it reads whole.
  const std::size_t span2 = comma2 - comma1;
  const std::size_t span9 = comma9 - comma8;
  const std::size_t span8 = comma8 - comma7;
  ValueEnd end2{secondary, comma2, span2 - 1};
  ValueEnd end9{primary, comma9, span9 - 1};
  ValueEnd end8{primary, comma8, span8 - 1};
  static_assert(kValueTextMost + 1 == 7);  // spans of 1 to 7 or together at most 7
  if ((span2 | span9 | span8) > kValueTextMost + 1) [[unlikely]] {
    auto end = [](const char* line, std::size_t comma, std::size_t next) {
      const std::size_t n = next - comma - 1 < kValueTextMost ? next - comma - 1 : kValueTextMost;
      return ValueEnd{line, comma + 1 + n, n};
    };
    end2 = end(secondary, comma1, comma2);
    end9 = end(primary, comma8, comma9);
    end8 = end(primary, comma7, comma8);
  }
  PairShape shape = kernels::chosen::read_pair(primary, secondary, hour, end2, end9, end8, &values);
  if (shape == PairShape::other_times &&
      (shape = read_pair_blank_times(primary, secondary, hour, end2, end9, end8, &values)) == PairShape::other_times)
    return read_general_times(primary, secondary, hour, end2, end9, end8, table, primary_all, primary_full,
                              secondary_commas,
                              values);
  if (shape != PairShape::usual &&
      !read_general_values(value_text(end2), value_text(end9), value_text(end8), &values))
    return false;
  scan_pair(table, primary_all, primary_full, secondary_commas);
  return true;
}

}  // namespace corvane

#endif  // CORVANE_COMBINE_GENERAL_PAIR_INL_H_
