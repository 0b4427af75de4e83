// Fixed-point field text for every shape but the day line's (fixed_shapes.h):
// the digits from std::to_chars, sized by lay_out and written through
// write_padded, the padding helper that also places the texts of their own.
#include "fields/fixed_output.h"

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "fields/fixed_layout.h"
#include "files/condition.h"
#include "files/diagnostics.h"
#include "files/host.h"

namespace corvane {
namespace {

using fixed::lay_out;
using fixed::NumberLayout;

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

}  // namespace

namespace fixed {

bool any_field(double x, int width, int decimals, char* out) { return format_any(x, width, decimals, out); }

}  // namespace fixed

}  // namespace corvane
