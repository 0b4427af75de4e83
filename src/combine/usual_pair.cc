#include "combine/usual_pair.h"

#include <cstddef>

#include "fields/numeric_input.h"

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace corvane {

#if defined(__SSE2__) && defined(__x86_64__)
namespace {

// 8 bytes from `at` in the low half, the high half 0.
__m128i low_word(const void* at) { return _mm_loadl_epi64(static_cast<const __m128i*>(at)); }

// `low` with 8 bytes from `at` in its high half.
__m128i with_high_word(__m128i low, const void* at) {
  return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(low), static_cast<const double*>(at)));
}

// The index of the lowest bit set in `bits` (not 0).
std::size_t lowest_bit(std::uint64_t bits) { return static_cast<unsigned>(__builtin_ctzll(bits)); }

// 0xFF in each byte of `bytes` no greater than the same byte of `limits`.
__m128i within(__m128i bytes, __m128i limits) { return _mm_cmpeq_epi8(_mm_min_epu8(bytes, limits), bytes); }

// The value field of `n` characters (0 to 6) that ends before the comma at
// byte `comma` of its line (8 or later), as value_field_word makes it, in the
// low word.
__m128i value_word(const char* line, std::size_t comma, std::size_t n) {
  return _mm_and_si128(_mm_xor_si128(low_word(line + comma - 8), _mm_set1_epi64x(0x302E'3030'3030'3030)),
                       low_word(numeric_detail::kFieldBytes + n));
}

// The same for two fields, the first in the low word, with their commas at
// byte 7 or later: each word loaded with its comma, which is then shifted out.
__m128i value_words(const char* line1, std::size_t comma1, std::size_t n1, const char* line2, std::size_t comma2,
                    std::size_t n2) {
  const __m128i bytes = _mm_slli_epi64(with_high_word(low_word(line1 + comma1 - 7), line2 + comma2 - 7), 8);
  const __m128i kept = with_high_word(low_word(numeric_detail::kFieldBytes + n1), numeric_detail::kFieldBytes + n2);
  return _mm_and_si128(_mm_xor_si128(bytes, _mm_set1_epi64x(0x302E'3030'3030'3030)), kept);
}

// Both stamps from the record times of both lines (bytes 0-6 and 8-14 of
// `digits`, all 0-9): in each lane the operations of stamp_in_hour, in its order.
__m128d pair_stamps(__m128i digits, const HourStamps& hour) {
  static_assert(offsetof(HourStamps, secondary_start) == offsetof(HourStamps, primary_start) + 8);
  static_assert(offsetof(HourStamps, secondary_minute) == offsetof(HourStamps, primary_minute) + 4);
  static_assert(offsetof(HourStamps, primary_minute) % 16 == 0 && sizeof(HourStamps) == 32);
  // Per line: the minute offset, then the milliseconds in three parts.
  const __m128i weights = _mm_setr_epi16(10, 1, 10000, 1000, 100, 10, 1, 0);
  const __m128i zero = _mm_setzero_si128();
  const __m128i parts1 = _mm_madd_epi16(_mm_unpacklo_epi8(digits, zero), weights);
  const __m128i parts2 = _mm_madd_epi16(_mm_unpackhi_epi8(digits, zero), weights);
  const __m128i front = _mm_unpacklo_epi32(parts1, parts2);  // the offsets, then the first parts
  const __m128i back = _mm_unpackhi_epi32(parts1, parts2);   // the second parts, then the third
  const __m128i millis = _mm_add_epi32(back, _mm_shuffle_epi32(_mm_add_epi32(back, front), 0xEE));
  const __m128i minutes =
      _mm_add_epi32(front, _mm_load_si128(reinterpret_cast<const __m128i*>(&hour.primary_minute)));
  const __m128d start = _mm_loadu_pd(&hour.primary_start);
  return _mm_add_pd(_mm_add_pd(start, _mm_div_pd(_mm_cvtepi32_pd(minutes), _mm_set1_pd(1440.0))),
                    _mm_div_pd(_mm_cvtepi32_pd(millis), _mm_set1_pd(86400000.0)));
}

}  // namespace
#endif

// Inlined into the pair loop when the program is linked with link-time
// optimisation; without it an ordinary call, which GCC would warn about.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
[[gnu::hot, gnu::always_inline]] bool read_usual_pair(const char* primary, LineCommas primary_commas,
                                                      const char* secondary, LineCommas secondary_commas,
                                                      const HourStamps& hour, CommaTable& table,
                                                      CommaPrefix& prefix, PairFields& fields) {
#if defined(__SSE2__) && defined(__x86_64__)
  // Both lines' first eight bytes less '0': the record times, then column 8.
  const __m128i times = _mm_sub_epi8(_mm_unpacklo_epi64(low_word(primary), low_word(secondary)), _mm_set1_epi8('0'));
  // The primary's commas from the 7th: its first 6 taken off at once when
  // its first 7 stand where the last primary line's did, otherwise one by
  // one, and the prefix kept for the next line. Then the secondary's from the 2nd.
  std::uint64_t from7 = primary_commas.low ^ prefix.before;
  if ((primary_commas.low | prefix.after) != prefix.commas_or_after) [[unlikely]] {
    from7 = primary_commas.low;
    for (int k = 0; k < 6; ++k) from7 &= from7 - 1;
    prefix.after = ~(from7 ^ (from7 - 1));
    prefix.commas_or_after = primary_commas.low | prefix.after;
    prefix.before = primary_commas.low ^ from7;
  }
  const std::uint64_t from8 = from7 & (from7 - 1);
  const std::uint64_t from9 = from8 & (from8 - 1);
  const std::uint64_t from10 = from9 & (from9 - 1);
  const std::uint64_t from11 = from10 & (from10 - 1);
  const std::uint64_t from1 = secondary_commas.low;
  const std::uint64_t from2 = from1 & (from1 - 1);
  if ((from11 == 0) | (from2 == 0)) return false;
  // The bytes of those commas, and the distance from each field's comma to
  // the one that ends it: 1 to 7 for fields of 0 to 6 characters.
  const std::size_t comma7 = lowest_bit(from7);
  const std::size_t comma8 = lowest_bit(from8);
  const std::size_t comma9 = lowest_bit(from9);
  const std::size_t comma1 = lowest_bit(from1);
  const std::size_t comma2 = lowest_bit(from2);
  const std::size_t span8 = comma8 - comma7;
  const std::size_t span9 = comma9 - comma8;
  const std::size_t span2 = comma2 - comma1;
  if ((span8 | span9 | span2) > 7) return false;
  // Field 2 and field 9 side by side, as the day line takes them. Commas
  // that count stand at byte 6 or later, so comma 2 at 7 or later and comma 8
  // at 13 or later: the words lie in their lines.
  const __m128i values29 = value_words(secondary, comma2, span2 - 1, primary, comma9, span9 - 1);
  const __m128i value8 = value_word(primary, comma8, span8 - 1);
  // Columns 1-7 digits (column 8 anything); in the fields digits but for a
  // point before the last (byte 6 of each word 0), the three words checked
  // as one by their larger bytes.
  const __m128i time_limits = _mm_setr_epi8(9, 9, 9, 9, 9, 9, 9, -1, 9, 9, 9, 9, 9, 9, 9, -1);
  const __m128i value_limits = _mm_set1_epi64x(0x0900'0909'0909'0909);
  const __m128i time_digits = within(times, time_limits);
  const __m128i usual = _mm_and_si128(time_digits, within(_mm_max_epu8(values29, value8), value_limits));
  __m128d values;
  double field8;
  if (_mm_movemask_epi8(usual) == 0xFFFF) [[likely]] {
    values = numeric_detail::value_field_values_sse2(values29);
    field8 = numeric_detail::value_field_value_sse2(value8);
  } else {
    // Fields of another shape (blanks, a minus, ...), each as read_value_field reads it.
    if (_mm_movemask_epi8(time_digits) != 0xFFFF) return false;
    auto window = [](const char* line, std::size_t comma, std::size_t span) {
      return FieldWindow{line + comma + 1, static_cast<std::int32_t>(span - 1)};
    };
    const RealField field2 = read_value_field(window(secondary, comma1, span2), kValueFieldWidth);
    const RealField field9 = read_value_field(window(primary, comma8, span9), kValueFieldWidth);
    const RealField field8_read = read_value_field(window(primary, comma7, span8), kValueFieldWidth);
    if (!(field2.valid & field9.valid & field8_read.valid)) return false;
    values = _mm_set_pd(field9.value, field2.value);
    field8 = field8_read.value;
  }
  const __m128d stamps = pair_stamps(times, hour);
  table.scan_full_then(primary_commas, secondary_commas);
  fields = {stamps, values, field8};
  return true;
#else
  static_cast<void>(primary);
  static_cast<void>(primary_commas);
  static_cast<void>(secondary);
  static_cast<void>(secondary_commas);
  static_cast<void>(hour);
  static_cast<void>(table);
  static_cast<void>(prefix);
  static_cast<void>(fields);
  return false;
#endif
}
#pragma GCC diagnostic pop

}  // namespace corvane
