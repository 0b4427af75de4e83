#include "fields/fixed_output.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "files/condition.h"
#include "files/diagnostics.h"
#include "files/host.h"

namespace corvane {
namespace {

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

// A text of its own, left-justified after nothing, blanks behind it.
bool put_word(const char* word, int width, char* out) {
  long long length = static_cast<long long>(std::strlen(word));
  if (length > width) return asterisks(out, width);
  std::memcpy(out, word, static_cast<std::size_t>(length));
  fill(out + length, width - length, ' ');
  return true;
}

// Nonzero subnormal values show zero in exponent form: "0." zeros "E+00",
// without the "0" when that alone is one position too many.
bool put_subnormal(int width, int decimals, char* out) {
  long long length = static_cast<long long>(decimals) + 6;
  bool lead_zero = true;
  if (length > width) {
    if (length - 1 != width) return asterisks(out, width);
    lead_zero = false;
    --length;
  }
  char* p = out;
  fill(p, width - length, ' ');
  p += width - length;
  if (lead_zero) *p++ = '0';
  *p++ = '.';
  fill(p, decimals, '0');
  p += decimals;
  std::memcpy(p, "E+00", 4);
  return true;
}

// The rounded magnitude: `count` digits without leading zeros (none for
// zero), followed by `zeros` further zero digits.
struct Rounded {
  const char* digits;
  long long count;
  long long zeros;

  char digit(long long index) const { return index < count ? digits[index] : '0'; }
};

bool lay_out(const Rounded& r, bool negative, int width, int decimals, char* out) {
  long long total = r.count == 0 ? 0 : r.count + r.zeros;
  long long integer_digits = total > decimals ? total - decimals : 0;
  bool minus = negative && total > 0;
  long long length = integer_digits + 1 + decimals + (minus ? 1 : 0);
  bool lone_zero = integer_digits == 0 && length < width;
  if (lone_zero) ++length;
  if (length > width) return asterisks(out, width);

  char* p = out;
  fill(p, width - length, ' ');
  p += width - length;
  if (minus) *p++ = '-';
  if (lone_zero) *p++ = '0';
  for (long long i = 0; i < integer_digits; ++i) *p++ = r.digit(i);
  *p++ = '.';
  for (long long i = total - decimals; i < total; ++i) *p++ = i < 0 ? '0' : r.digit(i);
  return true;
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
  return lay_out(r, negative, width, decimals, out);
}

__extension__ typedef unsigned __int128 Wide;

constexpr std::uint64_t kPowersOfTen[] = {
    1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL, 10000000ULL, 100000000ULL, 1000000000ULL,
    10000000000ULL, 100000000000ULL, 1000000000000ULL, 10000000000000ULL, 100000000000000ULL,
    1000000000000000ULL, 10000000000000000ULL, 100000000000000000ULL, 1000000000000000000ULL,
    10000000000000000000ULL};

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the last `count` digits of `units` (leading zeros included) from
// the right, ending before `p`, and drops them from `units`; returns where
// they start.
[[gnu::always_inline]] inline char* digits_leftwards(std::uint64_t& units, int count, char* p) {
  for (; count >= 2; count -= 2, units /= 100) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * (units % 100), 2);
  }
  if (count > 0) {
    *--p = static_cast<char>('0' + units % 10);
    units /= 10;
  }
  return p;
}

// The usual case, in integers: a zero or normal value in a field narrower
// than kNarrowLimit whose magnitude times 10^decimals stays below 2^63. The
// binary value m / 2^s is scaled exactly and rounded half to even into units
// of 10^-decimals, then laid out as lay_out would. Returns false, having
// written nothing, for every other case; `fitted` is format_fixed's result.
[[gnu::always_inline]] inline bool fixed_in_64_bits(double x, int width, int decimals, char* out, bool* fitted) {
  if (decimals < 0 || decimals >= width || width >= kNarrowLimit ||
      decimals >= static_cast<int>(std::size(kPowersOfTen)))
    return false;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0x7FF || (biased == 0 && fraction != 0)) return false;  // not a number, infinite, subnormal
  const std::uint64_t scale = kPowersOfTen[decimals];
  if (!(std::fabs(x) * static_cast<double>(scale) < 0x1p63)) return false;

  std::uint64_t units = 0;
  if (biased != 0) {
    const std::uint64_t mantissa = fraction | (std::uint64_t{1} << 52);
    const int shift = 1075 - biased;
    if (shift <= 0) {
      units = (mantissa << -shift) * scale;  // an integer: exact
    } else if (decimals <= 3) {
      // m * 10^d < 2^63: 64 bits suffice, and from a shift of 64 on it is below half a unit.
      if (shift < 64) {
        const std::uint64_t scaled = mantissa * scale;
        units = scaled >> shift;
        const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        if (rest > half || (rest == half && (units & 1) != 0)) ++units;
      }
    } else if (shift < 118) {  // from 118 on, m * 10^d < 2^117 is below half a unit
      const Wide scaled = static_cast<Wide>(mantissa) * scale;
      Wide quotient = scaled >> shift;
      const Wide rest = scaled - (quotient << shift);
      const Wide half = static_cast<Wide>(1) << (shift - 1);
      if (rest > half || (rest == half && (quotient & 1) != 0)) ++quotient;
      units = static_cast<std::uint64_t>(quotient);
    }
  }

  // Digits of units: t estimates floor(log10) from the bit width, one compare corrects it.
  const int t = (static_cast<int>(std::bit_width(units)) * 1233) >> 12;
  const int total = t + (units >= kPowersOfTen[t] ? 1 : 0);
  const int integer_digits = total > decimals ? total - decimals : 0;
  const bool minus = (bits >> 63) != 0 && units != 0;
  int length = integer_digits + 1 + decimals + (minus ? 1 : 0);
  const bool lone_zero = integer_digits == 0 && length < width;
  if (lone_zero) ++length;
  if (length > width) {
    *fitted = asterisks(out, width);
    return true;
  }
  char* p = digits_leftwards(units, decimals, out + width);
  *--p = '.';
  p = digits_leftwards(units, integer_digits, p);
  if (lone_zero) *--p = '0';
  if (minus) *--p = '-';
  while (p > out) *--p = ' ';
  *fitted = true;
  return true;
}

// The rounded magnitude of a zero or normal x in units of 10^-kDecimals,
// exactly, half to even; false when x is not such a value or x * 10^kDecimals
// does not stay below 2^63.
template <int kDecimals>
[[gnu::always_inline]] inline bool round_to_units(std::uint64_t bits, std::uint64_t* units) {
  constexpr std::uint64_t kScale = kPowersOfTen[kDecimals];
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0) {
    *units = 0;
    return fraction == 0;  // a subnormal value has a text of its own
  }
  // x < 2^(biased - 1022) and kScale < 2^bit_width(kScale): keeps x * kScale
  // below 2^63, and turns away infinities and not-a-number (biased 0x7FF).
  if (biased > 1085 - static_cast<int>(std::bit_width(kScale))) return false;
  const std::uint64_t mantissa = fraction | (std::uint64_t{1} << 52);
  const int shift = 1075 - biased;
  if (shift <= 0) {
    *units = (mantissa << -shift) * kScale;  // an integer: exact
    return true;
  }
  if constexpr (kScale < 1024) {
    // m * kScale < 2^63: 64 bits hold it, and from a shift of 64 on it is below half a unit.
    if (shift >= 64) {
      *units = 0;
      return true;
    }
    const std::uint64_t scaled = mantissa * kScale;
    std::uint64_t quotient = scaled >> shift;
    const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    quotient += (rest > half) | ((rest == half) & (quotient & 1));
    *units = quotient;
    return true;
  }
  if (shift >= 118) {  // m * kScale < 2^117 is below half a unit
    *units = 0;
    return true;
  }
  const Wide scaled = static_cast<Wide>(mantissa) * kScale;
  Wide quotient = scaled >> shift;
  const Wide rest = scaled - (quotient << shift);
  const Wide half = static_cast<Wide>(1) << (shift - 1);
  quotient += (rest > half) | ((rest == half) & static_cast<std::uint64_t>(quotient & 1));
  *units = static_cast<std::uint64_t>(quotient);
  return true;
}

// Eight decimal digits of n < 10^8, leading zeros included, as text: byte k
// (bits 8k to 8k+7) holds the k-th digit from the left. Four lanes of two
// digits are split at once: x / 100 is (x * 10486) >> 20 for x < 10^4, and
// x / 10 is (x * 103) >> 10 for x < 100.
inline std::uint64_t eight_digits(std::uint64_t n) {
  const std::uint64_t lanes = (n / 10000) | ((n % 10000) << 32);
  const std::uint64_t hundreds = ((lanes * 10486) >> 20) & 0x0000007F0000007FULL;
  const std::uint64_t pairs = hundreds | ((lanes - 100 * hundreds) << 16);
  const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000FULL;
  return tens | ((pairs - 10 * tens) << 8) | 0x3030303030303030ULL;
}

// Stores the first `kCount` bytes of `text` (byte 0 first) at `out`.
template <int kCount>
[[gnu::always_inline]] inline void put_bytes(std::uint64_t text, char* out) {
  static_assert(kCount <= 8);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &text, kCount);
  } else {
    for (int k = 0; k < kCount; ++k) out[k] = static_cast<char>(text >> (8 * k));
  }
}

// A field shape known when compiling, with at least two positions before the
// point and at most nine digits: the day line's fields. Gives lay_out's
// text, and false when x is not a zero or normal value of moderate size (the
// general path then decides).
template <int kWidth, int kDecimals>
[[gnu::always_inline]] inline bool fixed_shape(double x, char* out, bool* fitted) {
  constexpr int kPlaces = kWidth - kDecimals - 1;  // positions before the point
  constexpr int kDigits = kPlaces + kDecimals;
  static_assert(kPlaces >= 2 && kDecimals >= 1 && kDigits <= 9);
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  std::uint64_t units;
  if (!round_to_units<kDecimals>(bits, &units)) return false;
  const bool minus = (bits >> 63) != 0 && units != 0;
  // The integer digits and a minus sign must fit the places; with two or more
  // places a zero integer part shows as a lone 0.
  if (units >= kPowersOfTen[(minus ? kPlaces - 1 : kPlaces) + kDecimals]) {
    *fitted = asterisks(out, kWidth);
    return true;
  }
  int shown = 1;
  for (int k = 1; k < kPlaces; ++k) shown += units >= kPowersOfTen[k + kDecimals] ? 1 : 0;

  // Every digit of units, leading zeros included, the last eight from one split.
  const std::uint64_t last_eight = eight_digits(kDigits > 8 ? units % kPowersOfTen[8] : units);
  std::uint64_t places = kDigits > 8 ? ('0' + units / kPowersOfTen[8]) | (last_eight << 8)
                                     : last_eight >> (8 * (8 - kDigits));
  // Leading zeros before the point become blanks, the last of them the minus
  // sign when there is one.
  const int blanks = kPlaces - shown;
  const std::uint64_t blank_mask = (std::uint64_t{1} << (8 * blanks)) - 1;
  places = (places & ~blank_mask) | (0x2020202020202020ULL & blank_mask);
  places += static_cast<std::uint64_t>(minus) * ('-' - ' ') << ((8 * (blanks - 1)) & 63);
  put_bytes<kPlaces>(places, out);
  out[kPlaces] = '.';
  put_bytes<kDecimals>(last_eight >> (8 * (8 - kDecimals)), out + kPlaces + 1);
  *fitted = true;
  return true;
}

}  // namespace

namespace {

// Every case but the day line's shapes: kept apart so that those stay short.
[[gnu::noinline]] bool format_any(double x, int width, int decimals, char* out) {
  bool done;
  if (fixed_in_64_bits(x, width, decimals, out, &done)) return done;
  if (width <= 0) return false;
  if (decimals < 0) return asterisks(out, width);
  if (std::isnan(x)) return width < 4 ? asterisks(out, width) : put_word(" NaN", width, out);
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

}  // namespace

namespace fixed_shapes {

[[gnu::hot]] bool time_stamp_field(double x, char* out) {
  bool done;
  if (fixed_shape<10, 6>(x, out, &done)) return done;
  return format_any(x, 10, 6, out);
}

[[gnu::hot]] bool value_field(double x, char* out) {
  bool done;
  if (fixed_shape<6, 1>(x, out, &done)) return done;
  return format_any(x, 6, 1, out);
}

bool any_field(double x, int width, int decimals, char* out) { return format_any(x, width, decimals, out); }

}  // namespace fixed_shapes

}  // namespace corvane
