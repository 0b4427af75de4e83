/*
 * Checks put_digits against std::to_string at both edges of each digit count, and at the largest
 * 64-bit value.
 */
#include "audit/exports/digits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace corvane::audit::exports {
namespace {

// Every count of digits, at its edges, as std::to_string writes it.
TEST(Digits, EveryLengthAtItsEdges) {
  std::uint64_t power = 1;
  for (int digits = 1; digits <= 20; ++digits) {
    // For power 100 the four values are 99, 100, 101 and 907 (90 * 10 + 7), which spans the step
    // from two digits to three.
    for (const std::uint64_t value : {power - 1, power, power + 1, power * 9 / 10 * 10 + 7}) {
      char text[20];
      EXPECT_EQ(std::string(text, put_digits(value, text)), std::to_string(value));
    }
    if (digits < 20) power *= 10;
  }
  char text[20];
  const std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(std::string(text, put_digits(largest, text)), std::to_string(largest));
}

}  // namespace
}  // namespace corvane::audit::exports
