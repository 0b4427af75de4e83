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

// The count of `value`'s decimal digits (1 for zero).
inline int digit_count(std::uint64_t value) {
  static constexpr auto kPowers = [] {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& p : powers) {
      p = power;
      power *= 10;
    }
    return powers;
  }();
  const int bits = 64 - __builtin_clzll(value | 1);
  const int below = bits * 1233 >> 12;  // bits * log10(2), rounded down
  return below + ((value | 1) >= kPowers[static_cast<std::size_t>(below)]);
}

// `value`'s digits, without leading zeros, at `out` (room for 20); returns their end.
inline char* put_digits(std::uint64_t value, char* out) {
  // Below 1,000,000, the usual: by their count, without a loop.
  if (value < 100) {
    if (value < 10) {
      *out = static_cast<char>('0' + value);
      return out + 1;
    }
    return put_two_digits(static_cast<std::uint32_t>(value), out);
  }
  if (value < 10'000) {
    const auto small = static_cast<std::uint32_t>(value);
    const std::uint32_t high = small / 100;
    if (high < 10) {
      *out++ = static_cast<char>('0' + high);
    } else {
      out = put_two_digits(high, out);
    }
    return put_two_digits(small - high * 100, out);
  }
  if (value < 1'000'000) {
    const auto small = static_cast<std::uint32_t>(value);
    const std::uint32_t high = small / 10'000;
    const std::uint32_t low = small - high * 10'000;
    if (high < 10) {
      *out++ = static_cast<char>('0' + high);
    } else {
      out = put_two_digits(high, out);
    }
    out = put_two_digits(low / 100, out);
    return put_two_digits(low % 100, out);
  }
  char* const end = out + digit_count(value);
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
