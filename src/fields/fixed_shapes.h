// The day line's two field shapes, (10, 6) and (6, 1), inline so that the
// composition of a line keeps its positions in registers. The rounded units
// come from fixed_rounding.h, the text's size from fixed_layout.h; the digits
// come three at a time from a table and are written in two stores.
#ifndef CORVANE_FIELDS_FIXED_SHAPES_H_
#define CORVANE_FIELDS_FIXED_SHAPES_H_

#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "fields/fixed_layout.h"
#include "fields/fixed_rounding.h"

namespace corvane::fixed {

// Every shape, and the day line's shapes for the values they pass on.
bool any_field(double x, int width, int decimals, char* out);

template <int kWidth>
[[gnu::always_inline]] inline bool asterisks(char* out) {
  std::memset(out, '*', kWidth);
  return false;
}

// The tables' texts have the first char in the low byte and a blank in the
// top byte: or-ed with a digit or the point (each has the blank's bit), the
// blank leaves it as it is.

// The three digits of each k < 1000, leading zeros shown; each of the two
// tables of 1000 fills one page of its own.
alignas(4096) inline constexpr auto kDigitTriples = [] {
  std::array<std::uint32_t, 1000> triples{};
  for (std::uint32_t k = 0; k < 1000; ++k)
    triples[k] = ('0' + k / 100) | ('0' + k / 10 % 10) << 8 | ('0' + k % 10) << 16 | std::uint32_t{' '} << 24;
  return triples;
}();

// Each k < 1000 right-aligned in three places with blanks before it, and
// 0 as three blanks.
alignas(4096) inline constexpr auto kBlankedTriples = [] {
  std::array<std::uint32_t, 1000> triples{};
  for (std::uint32_t k = 0; k < 1000; ++k) {
    const std::uint32_t zeros = k == 0 ? 3 : k < 10 ? 2 : k < 100 ? 1 : 0;  // '0' - ' ' = 0x10 each
    triples[k] = kDigitTriples[k] - (0x101010 & ((std::uint32_t{1} << (8 * zeros)) - 1));
  }
  return triples;
}();

// The two digits of each k < 100 around a point, "d.d".
inline constexpr auto kPointedPairs = [] {
  std::array<std::uint32_t, 100> pairs{};
  for (std::uint32_t k = 0; k < 100; ++k)
    pairs[k] = ('0' + k / 10) | std::uint32_t{'.'} << 8 | ('0' + k % 10) << 16 | std::uint32_t{' '} << 24;
  return pairs;
}();

// Stores the first kCount bytes of `text` (the low byte first) at `out`.
template <int kCount>
[[gnu::always_inline]] inline void put_bytes(std::uint64_t text, char* out) {
  static_assert(kCount <= 8);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &text, kCount);
  } else {
    for (int k = 0; k < kCount; ++k) out[k] = static_cast<char>(text >> (8 * k));
  }
}

// A field's text with every position before the point a digit (leading
// zeros included): `head` its first width - 2 chars (all of them where they
// fit in it), `tail` its last two, the leftmost char in the low byte.
struct Image {
  std::uint64_t head;
  std::uint64_t tail;
};

// The digits come from a fixed-point fraction: n * ceil(2^64 / 10^k) holds
// n / 10^k with its integer part above bit 64 and the rest below it, too
// large by less than n / 2^64. Each next group of digits is the top of 10^g
// times the rest (one 64 x 64 -> 128-bit multiply a group), which multiplies
// that excess by 10^g; after all k digits it is below n * 10^k / 2^64, less
// than one, so no digit is ever one too large while n * 10^k < 2^64.
template <int k>
inline constexpr std::uint64_t kReciprocal = ~std::uint64_t{0} / kPowersOfTen[k] + 1;  // ceil(2^64 / 10^k)

// Input: f a fraction of 2^64, kScale <= 1000; the next group of digits,
// leaving the rest in f.
template <std::uint64_t kScale>
[[gnu::always_inline]] inline std::uint64_t next_group(std::uint64_t& f) {
  const Wide p = static_cast<Wide>(f) * kScale;
  f = static_cast<std::uint64_t>(p);
  return static_cast<std::uint64_t>(p >> 64);
}

// Input: units < 10^(kWidth - 1).
template <int kWidth, int kDecimals>
[[gnu::always_inline]] inline Image image(std::uint64_t units) {
  if constexpr (kWidth == 10 && kDecimals == 6) {  // ddd . ddd ddd; units * 10^6 < 10^15
    const Wide start = static_cast<Wide>(units) * kReciprocal<6>;
    std::uint64_t f = static_cast<std::uint64_t>(start);
    const std::uint64_t whole = kDigitTriples[static_cast<std::uint64_t>(start >> 64)];
    const std::uint64_t first = kDigitTriples[next_group<1000>(f)];
    const std::uint64_t last = kDigitTriples[next_group<1000>(f)];
    return {whole | std::uint64_t{'.'} << 24 | first << 32 | last << 56, last >> 8};
  } else {  // ddd d.d, the whole text in the head; units * 100 < 10^7
    static_assert(kWidth == 6 && kDecimals == 1);
    const Wide start = static_cast<Wide>(units) * kReciprocal<2>;
    std::uint64_t f = static_cast<std::uint64_t>(start);
    const std::uint64_t head = kDigitTriples[static_cast<std::uint64_t>(start >> 64)] |
                               std::uint64_t{kPointedPairs[next_group<100>(f)]} << 24;
    return {head, head >> 32};
  }
}

// ---- Positive units that show an integer digit in the first three places:
// the blanks before it come with those places' digits (kBlankedTriples),
// which is the text plain_text gives them.

// A (10, 6) text: `head` its first seven chars (the eighth a blank), `last`
// its last three and a blank. Input: 10^6 <= units < 10^9.
struct PositiveTime {
  std::uint64_t head;
  std::uint64_t last;
};

[[gnu::always_inline]] inline PositiveTime positive_time_text(std::uint64_t units) {
  const Wide start = static_cast<Wide>(units) * kReciprocal<6>;
  std::uint64_t f = static_cast<std::uint64_t>(start);
  const std::uint64_t whole = kBlankedTriples[static_cast<std::uint64_t>(start >> 64)];
  const std::uint64_t first = kDigitTriples[next_group<1000>(f)];
  return {whole | std::uint64_t{'.'} << 24 | first << 32, kDigitTriples[next_group<1000>(f)]};
}

// A (6, 1) text, then a blank and a zero byte. Input: 0 < units < 10^5 (the
// fourth place always shows).
[[gnu::always_inline]] inline std::uint64_t positive_value_text(std::uint64_t units) {
  const Wide start = static_cast<Wide>(units) * kReciprocal<2>;
  std::uint64_t f = static_cast<std::uint64_t>(start);
  return kBlankedTriples[static_cast<std::uint64_t>(start >> 64)] |
         std::uint64_t{kPointedPairs[next_group<100>(f)]} << 24;
}

// kBlankedTriples, then its first 100 with a minus sign in place of the
// last blank.
inline constexpr auto kSignedTriples = [] {
  std::array<std::uint32_t, 1100> triples{};
  for (std::uint32_t k = 0; k < 1000; ++k) triples[k] = kBlankedTriples[k];
  for (std::uint32_t k = 0; k < 100; ++k) {
    const std::uint32_t last_blank = k == 0 ? 2 : k < 10 ? 1 : 0;
    triples[1000 + k] = kBlankedTriples[k] + (std::uint32_t{'-' - ' '} << (8 * last_blank));
  }
  return triples;
}();

// A (6, 1) text with a minus sign when `minus` is 1000 (0 for none), as
// plain_text gives it, then a blank and a zero byte. Input: units < 10^5,
// below 10^4 with a minus.
[[gnu::always_inline]] inline std::uint64_t signed_value_text(std::uint64_t units, std::uint64_t minus) {
  const Wide start = static_cast<Wide>(units) * kReciprocal<2>;
  std::uint64_t f = static_cast<std::uint64_t>(start);
  return kSignedTriples[static_cast<std::uint64_t>(start >> 64) + minus] |
         std::uint64_t{kPointedPairs[next_group<100>(f)]} << 24;
}

// What stands left of a number's text in the head of a shape's field: blanks,
// the last of them a minus sign when the text shows one; or asterisks across
// the field when the text does not fit. Made from lay_out when compiling, one
// for each sign and number of leading zeros in the image: all but the last
// place before the point are shown only from the first nonzero digit on, and
// the last one (a digit or the lone 0) always.
struct Lead {
  std::uint64_t mask;  // the bytes of the head it takes
  std::uint64_t text;
  bool fits;
};

template <int kWidth, int kDecimals>
inline constexpr auto kLeads = [] {
  constexpr int kPlaces = kWidth - kDecimals - 1;
  std::array<std::array<Lead, kPlaces + 1>, 2> leads{};
  for (int minus = 0; minus < 2; ++minus) {
    for (int zeros = 0; zeros <= kPlaces; ++zeros) {
      const int places = kPlaces - (zeros < kPlaces - 1 ? zeros : kPlaces - 1);
      const NumberLayout l = lay_out(places, minus != 0, kWidth, kDecimals);
      const int pad = kWidth - static_cast<int>(l.length);
      if (pad < 0) continue;  // fits stays false
      const std::uint64_t mask = (std::uint64_t{1} << (8 * (pad + minus))) - 1;
      std::uint64_t text = 0x2020202020202020ULL & mask;
      if (minus) text += std::uint64_t{'-' - ' '} << (8 * pad);
      leads[minus][zeros] = {mask, text, true};
    }
  }
  return leads;
}();

// format_fixed for the day line's shapes: not-a-number, the infinities and
// the subnormal values go to any_field.
template <int kWidth, int kDecimals>
[[gnu::always_inline]] inline bool fixed_shape(double x, char* out) {
  constexpr int kPlaces = kWidth - kDecimals - 1;  // positions before the point
  // A zero integer part always has room for its lone 0, and the blanks and
  // the minus sign stay within the head.
  static_assert(kPlaces >= 2 && kPlaces - 1 <= kWidth - 2 && kWidth - 2 <= 8);
  constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
  constexpr std::uint64_t kTooLarge = std::bit_cast<std::uint64_t>(static_cast<double>(kPowersOfTen[kPlaces]));
  constexpr std::uint64_t kInfinite = std::bit_cast<std::uint64_t>(HUGE_VAL);
  constexpr std::uint64_t kLeastNormal = std::bit_cast<std::uint64_t>(DBL_MIN);
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const std::uint64_t magnitude = bits & ~kSign;
  // Not a number, infinite, or too large: from 10^kPlaces on the units need
  // more positions than the field has.
  if (magnitude >= kTooLarge) [[unlikely]]
    return magnitude < kInfinite ? asterisks<kWidth>(out) : any_field(x, kWidth, kDecimals, out);
  if (magnitude - 1 < kLeastNormal - 1) [[unlikely]]
    return any_field(x, kWidth, kDecimals, out);  // subnormal

  const std::uint64_t units = fixed::round_units<kDecimals>(std::bit_cast<double>(magnitude));
  if (units >= kPowersOfTen[kWidth - 1]) [[unlikely]]
    return asterisks<kWidth>(out);  // rounded up to a digit more than the field has
  const auto minus = static_cast<unsigned>((bits >> 63) & (units != 0));

  // The image's leading zeros (none past the point) choose the lead.
  Image text = image<kWidth, kDecimals>(units);
  const int zeros = std::countr_zero(text.head ^ 0x3030303030303030ULL) >> 3;
  const Lead& lead = kLeads<kWidth, kDecimals>[minus][zeros];
  if (!lead.fits) [[unlikely]]
    return asterisks<kWidth>(out);
  text.head = (text.head & ~lead.mask) | lead.text;
  put_bytes<kWidth - 2>(text.head, out);
  put_bytes<2>(text.tail, out + kWidth - 2);
  return true;
}

// ---- The day line's shapes from units already rounded

// The signed units that fit a shape: -kBelow < units < kAbove (a minus sign
// takes a place).
template <int kWidth, int kDecimals>
inline constexpr auto kBelow = static_cast<std::int32_t>(kPowersOfTen[kWidth - 2]);
template <int kWidth, int kDecimals>
inline constexpr auto kAbove = static_cast<std::int32_t>(kPowersOfTen[kWidth - 1]);

// Whether signed units have a plain number text in the shape: a nonzero
// value that fits. Zero is left out only so that one compare covers the
// common case; see plain_or_zero.
template <int kWidth, int kDecimals>
[[gnu::always_inline]] inline bool plain(std::int32_t units) {
  constexpr std::int32_t kLow = kBelow<kWidth, kDecimals>;
  constexpr std::int32_t kHigh = kAbove<kWidth, kDecimals>;
  constexpr auto kShift = static_cast<std::uint32_t>(kLow - 1);
  return (static_cast<std::uint32_t>(units) + kShift < static_cast<std::uint32_t>(kHigh) + kShift) & (units != 0);
}

// plain, or zero units from a value that is zero or normal (a subnormal
// value has a text of its own).
template <int kWidth, int kDecimals>
inline bool plain_or_zero(std::int32_t units, double x) {
  return plain<kWidth, kDecimals>(units) || (units == 0 && (x == 0 || std::fabs(x) >= DBL_MIN));
}

// What turns a head's leading '0's into blanks and the minus sign: the
// difference between the image and the lead kLeads puts there, for each sign
// and count of leading '0's up to the point; eight entries a sign.
template <int kWidth, int kDecimals>
inline constexpr auto kLeadOffsets = [] {
  constexpr int kPlaces = kWidth - kDecimals - 1;
  static_assert(kPlaces < 8);
  std::array<std::uint64_t, 16> offsets{};
  for (int minus = 0; minus < 2; ++minus) {
    for (int zeros = 0; zeros <= kPlaces; ++zeros) {
      const Lead& lead = kLeads<kWidth, kDecimals>[minus][zeros];
      if (lead.fits) offsets[8 * minus + zeros] = (0x3030303030303030ULL & lead.mask) - lead.text;
    }
  }
  return offsets;
}();

// The field text of units with a plain text (see plain_or_zero), from their
// magnitude and `lead`, 64 for a minus sign, else 0 (the byte offset of the
// sign's entries); the same bytes as fixed_shape writes for the value they
// came from (past a (6, 1) text, the head holds a blank and a zero byte).
template <int kWidth, int kDecimals>
[[gnu::always_inline]] inline Image plain_text(std::uint64_t magnitude, std::uint64_t lead) {
  Image text = image<kWidth, kDecimals>(magnitude);
  // The byte offset of the entry for the leading '0's: the point stops the
  // count before the head ends.
  const std::uint64_t zeros_at =
      static_cast<std::uint32_t>(__builtin_ctzll(text.head ^ 0x3030303030303030ULL)) & 56u;
  std::uint64_t offset;
  std::memcpy(&offset, reinterpret_cast<const char*>(kLeadOffsets<kWidth, kDecimals>.data()) + zeros_at + lead,
              sizeof offset);
  text.head -= offset;
  return text;
}

}  // namespace corvane::fixed

#endif  // CORVANE_FIELDS_FIXED_SHAPES_H_
