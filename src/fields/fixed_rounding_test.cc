#include "fields/fixed_rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

namespace corvane::fixed {
namespace {

// Values whose product with 10, as a double, is a half: a few steps either
// side of each decimal half, both signs, products up to 2^30.
TEST(FixedRounding, TenfoldProductOnAHalfRoundsAsTheExactProduct) {
  std::mt19937_64 random(23);
  std::uniform_int_distribution<std::int64_t> units(0, 1'073'741'822);
  long landed = 0;
  auto check = [&](double x) {
    if (std::fabs(x * 10.0 - std::nearbyint(x * 10.0)) != 0.5) return;
    ++landed;
    EXPECT_EQ(signed_units<1>(x), exact_signed_units(x, 10)) << x;
  };
  for (int k = 0; k < 20000; ++k) {
    const double half = static_cast<double>(units(random)) + 0.5;
    for (double sign : {1.0, -1.0}) {
      double x = sign * half / 10.0;
      for (int step = 0; step < 3; ++step) x = std::nextafter(x, 0.0);
      for (int step = 0; step < 6; ++step, x = std::nextafter(x, sign * HUGE_VAL)) check(x);
    }
  }
  for (double x : {0.05, -0.05, 0.15, -0.25, 0.75, 123.45, -999.95, 107374182.35, -107374182.35})
    check(x);
  EXPECT_GT(landed, 10000);
}

}  // namespace
}  // namespace corvane::fixed
