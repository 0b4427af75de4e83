// Whole numbers as decimal digits, two at a time from a table.
#ifndef CORVANE_AUDIT_EXPORTS_DIGITS_H_
#define CORVANE_AUDIT_EXPORTS_DIGITS_H_

#include <array>
#include <cstdint>
#include <cstring>

namespace corvane::audit::exports {

// The two digits of each k < 100.
inline constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int k = 0; k < 100; ++k) {
    pairs[2 * k] = static_cast<char>('0' + k / 10);
    pairs[2 * k + 1] = static_cast<char>('0' + k % 10);
  }
  return pairs;
}();

// The two digits of `value` (below 100) at `out`; returns their end.
inline char* put_two_digits(std::uint32_t value, char* out) {
  std::memcpy(out, &kDigitPairs[2 * value], 2);
  return out + 2;
}

// `value`'s digits, without leading zeros, at `out` (room for 20); returns their end.
inline char* put_digits(std::uint64_t value, char* out) {
  int count = 1;
  for (std::uint64_t bound = 10; count < 20 && value >= bound; bound *= 10) ++count;
  char* const end = out + count;
  char* p = end;
  for (; value >= 100; value /= 100) put_two_digits(static_cast<std::uint32_t>(value % 100), p -= 2);
  if (value >= 10) {
    put_two_digits(static_cast<std::uint32_t>(value), p - 2);
  } else {
    p[-1] = static_cast<char>('0' + value);
  }
  return end;
}

}  // namespace corvane::audit::exports

#endif  // CORVANE_AUDIT_EXPORTS_DIGITS_H_
