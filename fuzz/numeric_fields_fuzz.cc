// Both numeric field readers on arbitrary windows, widths and implied decimal
// places. A field is either read to the value the rules give (checked against
// a plain reading of the rules, with the C library's correctly rounded strtod
// for reals) or comes back invalid with a value of 0.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "fields/numeric_input.h"
#include "harness.h"

using namespace corvane;
using namespace corvane::fuzz;

namespace {

// The numeric field of a window: at most `width` characters, ended early by a
// comma, filled with blanks when the window runs out first.
std::string numeric_field(const std::string& window, int width) {
  // The field is cut at the first comma, at `width` characters, or at the end of the window,
  // whichever comes first. With width 5, "12,34" gives "12"; with width 3, "7" gives "7  ". A
  // width of 0 gives an empty field.
  std::size_t w = static_cast<std::size_t>(width);
  for (std::size_t i = 0;; ++i) {
    if (i == w) return window.substr(0, w);
    if (i == window.size()) return window + std::string(w - i, ' ');
    if (window[i] == ',') return window.substr(0, i);
  }
}

bool digit(char c) { return c >= '0' && c <= '9'; }
bool sign(char c) { return c == '+' || c == '-'; }

// Blanks are skipped before the sign and anywhere among the digits. "- 1 2" reads as -12, and an
// all-blank field reads as 0.
std::optional<std::int32_t> integer_reference(const std::string& f) {
  std::size_t p = 0;
  while (p < f.size() && f[p] == ' ') ++p;
  bool negative = false;
  // A sign is taken only as the first non-blank character; a second sign fails the digit test
  // below.
  if (p < f.size() && sign(f[p])) negative = f[p++] == '-';
  long long value = 0;
  for (; p < f.size(); ++p) {
    if (f[p] == ' ') continue;
    if (!digit(f[p])) return std::nullopt;
    value = value * 10 + (f[p] - '0');
    // The magnitude may reach 2^31 so that -2147483648 can still be built. Stopping here keeps
    // later digits from overflowing `value`.
    if (value > (1LL << 31)) return std::nullopt;
  }
  if (negative) value = -value;
  // Only the positive side can exceed int32 after the sign is applied. "2147483648" is refused
  // here, while "-2147483648" becomes -2^31 and is kept.
  if (value > 2147483647LL) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return text;
}

// Unlike the integer reader, the leading skip also passes the control characters 9 to 13, but
// within the number only ' ' is skipped. The first character that is not a digit, blank or first
// point ends the mantissa.
std::optional<double> real_reference(const std::string& f, int decimals) {
  std::size_t p = 0;
  while (p < f.size() && (f[p] == ' ' || (f[p] >= 9 && f[p] <= 13))) ++p;
  bool negative = false;
  if (p < f.size() && sign(f[p])) negative = f[p++] == '-';
  std::string digits;
  bool point = false;
  long long after_point = 0;
  for (; p < f.size(); ++p) {
    if (f[p] == ' ') continue;
    if (digit(f[p])) {
      digits += f[p];
      // Only digits after the point are counted. They set the power when a point is present and
      // replace `decimals`.
      after_point += point;
    } else if (f[p] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  long long exponent = 0;
  if (p < f.size()) {
    std::string rest = lower(f.substr(p));
    // The words are looked at only when no digit or point came first. The whole rest, trailing
    // blanks included, must equal the word, so padded "inf  " is refused.
    if (digits.empty() && !point && (rest[0] == 'i' || rest[0] == 'n')) {
      if (rest == "nan") {
        double nan;
        // The reader's value is compared bit for bit in the entry point, so this NaN has to carry
        // these exact bits to count as the same.
        std::uint64_t bits = 0xFFF8000000000000ULL;
        std::memcpy(&nan, &bits, sizeof nan);
        return nan;
      }
      if (rest == "inf" || rest == "infinity") return negative ? -HUGE_VAL : HUGE_VAL;
      return std::nullopt;
    }
    bool exponent_negative = false, signed_exponent = false, any = false;
    if (sign(f[p])) {
      signed_exponent = true;
      exponent_negative = f[p] == '-';
    } else if (std::string("eEdDqQ").find(f[p]) == std::string::npos) {
      return std::nullopt;
    }
    for (++p; p < f.size(); ++p) {
      if (f[p] == ' ') continue;
      if (digit(f[p])) {
        any = true;
        // The exponent stops growing once it passes 10^12, which keeps it from overflowing. strtod
        // still gets a power far outside double's range.
        if (exponent < 1000000000000LL) exponent = exponent * 10 + (f[p] - '0');
      } else if (sign(f[p]) && !signed_exponent && !any) {
        signed_exponent = true;
        exponent_negative = f[p] == '-';
      } else {
        return std::nullopt;
      }
    }
    if (exponent_negative) exponent = -exponent;
  }
  // With no mantissa digits the field is +0.0 whatever the sign or exponent, so "-", "." and "e5"
  // all read as 0.
  if (digits.empty()) return 0.0;
  // All-zero digits keep their sign: "-000" gives -0.0. The bitwise comparison makes the reader's
  // sign of zero count.
  if (digits.find_first_not_of('0') == std::string::npos) return negative ? -0.0 : 0.0;
  // Worked example: "123" with decimals 2 gives power -2 and 1.23. "1.5e2" has one digit after the
  // point, so power 2-1=1 and "15e1" gives 150.
  long long power = exponent - (point ? after_point : decimals);
  double value = std::strtod((digits + "e" + std::to_string(power)).c_str(), nullptr);
  // A magnitude that rounds to infinity is invalid; only the spelled words above yield an infinite
  // value.
  if (std::isinf(value)) return std::nullopt;
  return negative ? -value : value;
}

std::string shown(const std::string& text) {
  std::string out;
  char hex[8];
  for (unsigned char c : text) {
    // Printable ASCII bytes are copied as they are; every other byte becomes \xNN, so findings
    // stay readable for any input.
    std::snprintf(hex, sizeof hex, c >= 32 && c < 127 ? "%c" : "\\x%02x", c);
    out += hex;
  }
  return "'" + out + "'";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  bool real = provider.ConsumeBool();
  // Widths go past any window the fuzzer is likely to give, so blank filling is tested as well as
  // cutting.
  int width = provider.ConsumeIntegralInRange<int>(0, 300);
  int decimals = provider.ConsumeIntegralInRange<int>(0, 30);
  std::string window = provider.ConsumeRemainingBytesAsString();
  // An exact copy on the heap, so a read past the window is seen.
  char* exact = static_cast<char*>(std::malloc(window.size() + 1));
  std::memcpy(exact, window.data(), window.size());
  // The reader sees only the window's bytes. `field` is what the reference model reads from the
  // same window.
  FieldWindow field_window{exact, static_cast<std::int32_t>(window.size())};
  std::string field = numeric_field(window, width);

  if (real) {
    const RealField result = read_real_field(field_window, width, decimals);
    const double got = result.value;
    const double zero = 0.0;
    std::optional<double> want = real_reference(field, decimals);
    if (!result.valid && want) finding("valid real field refused", shown(field));
    if (result.valid && !want) finding("invalid real field accepted", shown(field));
    // Comparing bytes with +0.0 means an invalid result of -0.0 or NaN is reported too.
    if (!result.valid && std::memcmp(&got, &zero, sizeof got) != 0) finding("invalid real field not 0");
    // Valid values are compared by their bits, so NaN must match NaN exactly and -0.0 must differ
    // from +0.0. %a prints both values exactly.
    if (want && std::memcmp(&got, &*want, sizeof got) != 0) {
      char text[96];
      std::snprintf(text, sizeof text, " got %a want %a", got, *want);
      finding("real value differs", shown(field) + text);
    }
  } else {
    const IntegerField result = read_integer_field(field_window, width);
    std::optional<std::int32_t> want = integer_reference(field);
    if (!result.valid && want) finding("valid integer field refused", shown(field));
    if (result.valid && !want) finding("invalid integer field accepted", shown(field));
    // Checked on its own, so a refused field must also leave its value at 0.
    if (!result.valid && result.value != 0) finding("invalid integer field not 0");
    if (want && result.value != *want) finding("integer value differs", shown(field));
  }
  std::free(exact);
  return 0;
}
