// Fixed-point field text. A number's text is sized once, by lay_out, and
// written right-justified: the day line's two shapes from the digits of the
// rounded units in two stores, every other shape from std::to_chars through
// write_padded, the padding helper that also places the texts of their own.
#include "fields/fixed_output.h"

#include <array>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "fields/fixed_rounding.h"
#include "files/condition.h"
#include "files/diagnostics.h"
#include "files/host.h"

namespace corvane {
namespace {

using fixed::kPowersOfTen;

// Fields narrower than this are converted in a work area on the stack.
constexpr int kNarrowLimit = 62;
constexpr int kWorkArea = 128;
constexpr int kMostSignificantDigits = 37;

void fill(char* out, long long count, char c) {
  if (count > 0) std::memset(out, c, static_cast<std::size_t>(count));
}

bool asterisks(char* out, int width) {
  fill(out, width, '*');
  return false;
}

// ---- Layout

// A number's text: "-" when shown, the integer digits or a lone "0" (only
// where there is room), the point, the decimals.
struct NumberLayout {
  long long length;
  bool minus;
  bool lone_zero;
};

constexpr NumberLayout lay_out(long long integer_digits, bool minus, long long width, long long decimals) {
  const long long bare = integer_digits + 1 + decimals + (minus ? 1 : 0);
  const bool lone_zero = (integer_digits == 0) & (bare < width);
  return {bare + (lone_zero ? 1 : 0), minus, lone_zero};
}

enum class Align { left, right };

// Writes a text of `length` chars with `body(start)` and blanks on the other
// side up to `width`; asterisks instead when the text is longer than the
// field. Input: width >= 1.
template <class Body>
bool write_padded(char* out, int width, long long length, Align align, Body&& body) {
  if (length > width) return asterisks(out, width);
  const long long pad = width - length;
  if (align == Align::right) {
    fill(out, pad, ' ');
    body(out + pad);
  } else {
    body(out);
    fill(out + length, pad, ' ');
  }
  return true;
}

bool put_word(const char* word, int width, char* out) {
  const long long length = static_cast<long long>(std::strlen(word));
  return write_padded(out, width, length, Align::left,
                      [&](char* p) { std::memcpy(p, word, static_cast<std::size_t>(length)); });
}

// Nonzero subnormal values show zero in exponent form: "0." zeros "E+00",
// without the "0" when that alone is one position too many.
bool put_subnormal(int width, int decimals, char* out) {
  long long length = static_cast<long long>(decimals) + 6;
  const bool lead_zero = length != static_cast<long long>(width) + 1;
  if (!lead_zero) --length;
  return write_padded(out, width, length, Align::right, [&](char* p) {
    if (lead_zero) *p++ = '0';
    *p++ = '.';
    fill(p, decimals, '0');
    std::memcpy(p + decimals, "E+00", 4);
  });
}

// ---- Any shape, through std::to_chars

// The rounded magnitude: `count` digits without leading zeros (none for
// zero), followed by `zeros` further zero digits.
struct Rounded {
  const char* digits;
  long long count;
  long long zeros;

  char digit(long long index) const { return index < count ? digits[index] : '0'; }
};

bool put_number(const Rounded& r, bool negative, int width, int decimals, char* out) {
  const long long total = r.count == 0 ? 0 : r.count + r.zeros;
  const long long integer_digits = total > decimals ? total - decimals : 0;
  const NumberLayout l = lay_out(integer_digits, negative && total > 0, width, decimals);
  return write_padded(out, width, l.length, Align::right, [&](char* p) {
    if (l.minus) *p++ = '-';
    if (l.lone_zero) *p++ = '0';
    for (long long i = 0; i < integer_digits; ++i) *p++ = r.digit(i);
    *p++ = '.';
    for (long long i = total - decimals; i < total; ++i) *p++ = i < 0 ? '0' : r.digit(i);
  });
}

// Converts a zero or normal magnitude into `area`, which holds every fixed
// text that can still fit the field (width + 2 chars).
bool convert(double magnitude, bool negative, int width, int decimals, char* area, std::size_t size,
             char* out) {
  auto [end, error] = std::to_chars(area, area + size, magnitude, std::chars_format::fixed, decimals);
  if (error != std::errc{}) return asterisks(out, width);

  // Squeeze out the point and the leading zeros, in place.
  long long count = 0;
  for (const char* p = area; p < end; ++p) {
    if (*p == '.' || (count == 0 && *p == '0')) continue;
    area[count++] = *p;
  }
  Rounded r{area, count, 0};

  if (count > kMostSignificantDigits) {
    // Too many digits: round at the last significant digit kept instead and
    // show zeros behind it. Text: d.ddd...de+XX.
    auto [tail, fault] = std::to_chars(area, area + size, magnitude, std::chars_format::scientific,
                                       kMostSignificantDigits - 1);
    if (fault != std::errc{}) return asterisks(out, width);
    const char* e = area + 1 + 1 + (kMostSignificantDigits - 1);
    int exponent = 0;
    std::from_chars(e + 2, tail, exponent);
    if (e[1] == '-') exponent = -exponent;
    std::memmove(area + 1, area + 2, kMostSignificantDigits - 1);
    r.count = kMostSignificantDigits;
    r.zeros = static_cast<long long>(exponent) - (kMostSignificantDigits - 1) + decimals;
  }
  return put_number(r, negative, width, decimals, out);
}

// Every shape, and the day line's shapes for not-a-number, the infinities
// and the subnormal values: kept apart so that those stay short.
[[gnu::noinline]] bool format_any(double x, int width, int decimals, char* out) {
  if (width <= 0) return false;
  if (decimals < 0) return asterisks(out, width);
  if (std::isnan(x)) return put_word(" NaN", width, out);
  if (std::isinf(x)) return put_word(x < 0 ? " -Infinity" : " Infinity", width, out);
  if (std::fpclassify(x) == FP_SUBNORMAL) return put_subnormal(width, decimals, out);
  // The point and the decimals alone take decimals + 1 positions.
  if (decimals >= width) return asterisks(out, width);

  double magnitude = std::fabs(x);
  bool negative = std::signbit(x);
  if (magnitude >= 1) {
    // magnitude >= 2^(e - 1), so it has at least floor((e - 1) log10 2) + 1
    // integer digits; the multiply-shift is that floor for e - 1 < 1650.
    // The exponent frexp would give: magnitude is normal here.
    int e = static_cast<int>(std::bit_cast<std::uint64_t>(magnitude) >> 52) - 1022;
    int least_integer_digits = (((e - 1) * 78913) >> 18) + 1;
    if (least_integer_digits > width - 1 - decimals) return asterisks(out, width);
  }

  if (width < kNarrowLimit) {
    char area[kWorkArea];
    return convert(magnitude, negative, width, decimals, area, sizeof area, out);
  }
  std::size_t size = static_cast<std::size_t>(width) + 8;
  char* area = static_cast<char*>(host().resize(nullptr, size));
  if (area == nullptr) {
    show_diagnostic(kNoMemory);  // ends the run
    return asterisks(out, width);
  }
  bool fitted = convert(magnitude, negative, width, decimals, area, size, out);
  host().release(area);
  return fitted;
}

// ---- The day line's shapes: (10, 6) and (6, 1)

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The two digits of v < 100, the first in the low byte.
inline std::uint64_t digit_pair(std::uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint16_t pair;
    std::memcpy(&pair, kDigitPairs + 2 * v, 2);
    return pair;
  } else {
    return static_cast<std::uint64_t>(static_cast<unsigned char>(kDigitPairs[2 * v])) |
           static_cast<std::uint64_t>(static_cast<unsigned char>(kDigitPairs[2 * v + 1])) << 8;
  }
}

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
// zeros included): `head` its first width - 2 chars, `tail` its last two,
// the leftmost char in the low byte.
struct Image {
  std::uint64_t head;
  std::uint64_t tail;
};

// The digits come from a fixed-point fraction: n * ceil(2^57 / 10^k) holds
// n / 10^k in its low 57 bits, a little too large but by less than
// n / 2^57, which stays below the last digit's step for n < 10^(k + 1);
// each next two digits are the top of 100 times the rest.
constexpr int kFractionBits = 57;
constexpr std::uint64_t kFraction = (std::uint64_t{1} << kFractionBits) - 1;

inline std::uint64_t next_pair(std::uint64_t& f) {
  f = (f & kFraction) * 100;
  return digit_pair(static_cast<std::uint32_t>(f >> kFractionBits));
}

// Input: units < 10^(kWidth - 1).
template <int kWidth, int kDecimals>
[[gnu::always_inline]] inline Image image(std::uint64_t units) {
  if constexpr (kWidth == 10 && kDecimals == 6) {  // d dd . dd dd dd
    std::uint64_t f = units * 1441151881;            // ceil(2^57 / 10^8)
    std::uint64_t head = '0' + (f >> kFractionBits);
    head |= next_pair(f) << 8 | std::uint64_t{'.'} << 24;
    head |= next_pair(f) << 32;
    head |= next_pair(f) << 48;
    return {head, next_pair(f)};
  } else {  // d dd d . d
    static_assert(kWidth == 6 && kDecimals == 1);
    std::uint64_t f = units * 14411518807586;  // ceil(2^57 / 10^4)
    std::uint64_t head = '0' + (f >> kFractionBits);
    head |= next_pair(f) << 8;
    const std::uint64_t last = next_pair(f);
    return {head | (last & 0xFF) << 24, '.' | (last & 0xFF00)};
  }
}

// What stands left of a number's text in the head: `count` bytes, blanks with
// a minus sign last when the text shows one. Row: minus shown; column: count.
struct Lead {
  std::uint64_t mask;
  std::uint64_t text;
};

constexpr auto kLeads = [] {
  std::array<std::array<Lead, 8>, 2> leads{};
  for (int minus = 0; minus < 2; ++minus) {
    for (int count = 0; count < 8; ++count) {
      const std::uint64_t mask = (std::uint64_t{1} << (8 * count)) - 1;
      std::uint64_t text = 0x2020202020202020ULL & mask;
      if (minus && count > 0) text += std::uint64_t{'-' - ' '} << (8 * (count - 1));
      leads[minus][count] = {mask, text};
    }
  }
  return leads;
}();

template <int kWidth, int kDecimals>
[[gnu::always_inline]] inline bool fixed_shape(double x, char* out) {
  constexpr int kPlaces = kWidth - kDecimals - 1;  // positions before the point
  // A zero integer part always has room for its lone 0, and the blanks and
  // the minus sign stay within the head.
  static_assert(kPlaces >= 2 && kPlaces - 1 <= kWidth - 2 && kWidth - 2 <= 8 && kPlaces - 1 < 8);
  constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
  constexpr std::uint64_t kTooLarge = std::bit_cast<std::uint64_t>(static_cast<double>(kPowersOfTen[kPlaces]));
  constexpr std::uint64_t kInfinite = std::bit_cast<std::uint64_t>(HUGE_VAL);
  constexpr std::uint64_t kLeastNormal = std::bit_cast<std::uint64_t>(DBL_MIN);
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const std::uint64_t magnitude = bits & ~kSign;
  // Not a number, infinite, or too large: from 10^kPlaces on the units need
  // more positions than the field has.
  if (magnitude >= kTooLarge) [[unlikely]]
    return magnitude < kInfinite ? asterisks(out, kWidth) : format_any(x, kWidth, kDecimals, out);
  if (magnitude - 1 < kLeastNormal - 1) [[unlikely]]
    return format_any(x, kWidth, kDecimals, out);  // subnormal

  const std::uint64_t units = fixed::round_units<kDecimals>(std::bit_cast<double>(magnitude));
  if (units >= kPowersOfTen[kWidth - 1]) [[unlikely]]
    return asterisks(out, kWidth);  // rounded up to a digit more than the field has
  const bool minus = (bits >> 63) & (units != 0);

  // The places shown before the point: the image's digits after its leading
  // zeros, or the lone 0 (the image's own) when all of them are zeros.
  Image text = image<kWidth, kDecimals>(units);
  const int zeros = std::countr_zero(text.head ^ 0x3030303030303030ULL) >> 3;  // stops at the point
  const int places = kPlaces - (zeros < kPlaces - 1 ? zeros : kPlaces - 1);
  const NumberLayout l = lay_out(places, minus, kWidth, kDecimals);
  if (l.length > kWidth) return asterisks(out, kWidth);

  // Blanks left of the text, the minus sign last among them.
  const Lead lead = kLeads[minus][kWidth - l.length + (minus ? 1 : 0)];
  text.head = (text.head & ~lead.mask) | lead.text;
  put_bytes<kWidth - 2>(text.head, out);
  put_bytes<2>(text.tail, out + kWidth - 2);
  return true;
}

}  // namespace

namespace fixed_shapes {

[[gnu::hot]] bool time_stamp_field(double x, char* out) { return fixed_shape<10, 6>(x, out); }

[[gnu::hot]] bool value_field(double x, char* out) { return fixed_shape<6, 1>(x, out); }

bool any_field(double x, int width, int decimals, char* out) { return format_any(x, width, decimals, out); }

}  // namespace fixed_shapes

}  // namespace corvane
