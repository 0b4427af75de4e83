// The usual pair's reading, inline for the pair loop.
#ifndef CORVANE_COMBINE_USUAL_PAIR_INL_H_
#define CORVANE_COMBINE_USUAL_PAIR_INL_H_

#include <cstddef>

#include "combine/general_pair-inl.h"
#include "combine/time_stamp.h"
#include "combine/usual_pair.h"
#include "fields/numeric_input.h"
#include "kernels/kernels.h"

namespace corvane {

namespace usual_detail {

// read_usual_pair from the primary's commas from the 7th on (all of them,
// `primary_all`, for the table), which it has found to be 11 or more, 9 of
// them in its first 64 columns, and the secondary's 2 or more. Inlined in
// every build: the pair loop's reading.
[[gnu::always_inline]] inline bool read_pair_from7(const char* primary, std::uint64_t from7, LineCommas primary_all, const char* secondary,
                            LineCommas secondary_commas, const HourStamps& hour, CommaTable& table,
                            DayValues& values) {
  const std::uint64_t from8 = from7 & (from7 - 1);
  const std::uint64_t from9 = from8 & (from8 - 1);
  const std::uint64_t from1 = secondary_commas.low;
  const std::uint64_t from2 = from1 & (from1 - 1);
  // The bytes of those commas, and the distance from each field's comma to
  // the one that ends it: 1 to 7 for fields of 0 to 6 characters.
  // (Each word is known not to be 0.)
  auto lowest = [](std::uint64_t bits) { return kernels::chosen::lowest_bit(bits); };
  const std::size_t comma7 = lowest(from7);
  const std::size_t comma8 = lowest(from8);
  const std::size_t comma9 = lowest(from9);
  const std::size_t comma1 = lowest(from1);
  const std::size_t comma2 = lowest(from2);
  const std::size_t span8 = comma8 - comma7;
  const std::size_t span9 = comma9 - comma8;
  const std::size_t span2 = comma2 - comma1;
  ValueEnd end2{secondary, comma2, span2 - 1};
  ValueEnd end9{primary, comma9, span9 - 1};
  ValueEnd end8{primary, comma8, span8 - 1};
  if ((span8 | span9 | span2) > 7) [[unlikely]] {
    // A value field reads its first 6 characters at most: the kernel is
    // given those, as if a comma ended them.
    auto first_six = [](const char* line, std::size_t comma, std::size_t span) {
      const std::size_t n = span - 1 < 6 ? span - 1 : 6;
      return ValueEnd{line, comma + 1 + n, n};
    };
    end2 = first_six(secondary, comma1, span2);
    end9 = first_six(primary, comma8, span9);
    end8 = first_six(primary, comma7, span8);
  }
  // Commas that count stand at byte 6 or later, so comma 2 at 7 or later and
  // comma 8 at 13 or later.
  PairShape shape = kernels::chosen::read_pair(primary, secondary, hour, end2, end9, end8, &values);
  if (shape != PairShape::usual) [[unlikely]] {
    // Time columns with blanks for leading zeros; those of any other layout are read_general_pair's.
    if (shape == PairShape::other_times &&
        (shape = read_pair_blank_times(primary, secondary, hour, end2, end9, end8, &values)) == PairShape::other_times)
      return false;
    if (shape == PairShape::other_values) {
      // Fields of another shape (wider, blanks, a sign, ...), each as read_value_field reads it.
      if (!read_general_values(value_text(end2), value_text(end9), value_text(end8), &values))
        return false;
    }
  }
  table.scan_full_then_low(primary_all, secondary_commas.low, secondary);
  return true;
}


// read_usual_pair for a primary line whose first 64 columns hold fewer than
// 11 commas that count (from the 7th: `from7`), or a secondary line with
// fewer than 2 there: taken when the primary has its 11th past them.
[[gnu::noinline]] inline bool read_late_comma_pair(const char* primary, std::uint64_t from7, std::uint64_t primary_low,
                                                   const char* secondary, LineCommas secondary_commas,
                                                   const HourStamps& hour, CommaTable& table, DayValues& values) {
  const std::uint64_t from8 = from7 & (from7 - 1);
  const std::uint64_t from9 = from8 & (from8 - 1);
  const std::uint64_t from2 = secondary_commas.low & (secondary_commas.low - 1);
  if ((from9 == 0) | (from2 == 0)) return false;
  const std::uint64_t high = late_commas(primary, from9 & (from9 - 1));
  if (high == 0) return false;
  return read_pair_from7(primary, from7, {primary_low, high}, secondary, secondary_commas, hour, table, values);
}

}  // namespace usual_detail

// The pair read in one pass: at least 11 commas that count in the primary
// line, 9 of them in its first 64 columns (only those are looked at in
// `primary_commas`; the rest are marked here when needed), 2 in the
// secondary's first 64 (only those are looked at in `secondary_commas`; the
// table marks the rest from the line when it is read), and every field a number. For it: both lines scanned into the table, `values` as reading
// field by field gives them (stamp_in_hour of read_record_times, the windows
// of scan_primary_line and scan_secondary_line read by read_value_field), and
// true. The kernel takes the usual shape (time columns all digits, fields of
// one to four digits, a point and a digit, or shorter); the field readers the
// others. For any other pair false, with the table as it was.
// `prefix` is kept from one call to the next. Inlined in every build: each
// pair loop's reading.

[[gnu::always_inline]] inline bool read_usual_pair(const char* primary, LineCommas primary_commas,
                                                   const char* secondary, LineCommas secondary_commas,
                                                   const HourStamps& hour, CommaTable& table, CommaPrefix& prefix,
                                                   DayValues& values) {
  // The primary's commas from the 7th: its first 6 taken off at once when
  // its columns up to the 6th comma are the last primary line's, otherwise
  // one by one, and the prefix kept for the next line. (Up to the 6th, not
  // the 7th: fields of varying widths after it then keep the prefix.) Then
  // the secondary's from the 2nd.
  std::uint64_t from7 = primary_commas.low ^ prefix.before;
  if ((primary_commas.low | prefix.after) != prefix.commas_or_after) [[unlikely]] {
    std::uint64_t from6 = primary_commas.low;
    for (int k = 0; k < 5; ++k) from6 &= from6 - 1;
    from7 = from6 & (from6 - 1);
    prefix.after = ~(from6 ^ (from6 - 1));
    prefix.commas_or_after = primary_commas.low | prefix.after;
    prefix.before = primary_commas.low ^ from7;
  }
  const std::uint64_t from8 = from7 & (from7 - 1);
  const std::uint64_t from9 = from8 & (from8 - 1);
  const std::uint64_t from10 = from9 & (from9 - 1);
  const std::uint64_t from11 = from10 & (from10 - 1);
  const std::uint64_t from1 = secondary_commas.low;
  const std::uint64_t from2 = from1 & (from1 - 1);
  if ((from11 == 0) | (from2 == 0)) [[unlikely]]
    return usual_detail::read_late_comma_pair(primary, from7, primary_commas.low, secondary, secondary_commas, hour, table,
                                              values);
  return usual_detail::read_pair_from7(primary, from7, primary_commas, secondary, secondary_commas, hour, table,
                                       values);
}

}  // namespace corvane

#endif  // CORVANE_COMBINE_USUAL_PAIR_INL_H_
