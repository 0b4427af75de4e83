#include "fields/fixed_output.h"
#include "fixed_reference.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "test_host.h"
#include "run_corvane.h"

namespace corvane {
namespace {

using testing::printf_text;
using testing::reference;
using testing::stars;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kLeastSubnormal = std::numeric_limits<double>::denorm_min();

struct Field {
  std::string text;
  bool fitted;
};

// Runs format_fixed into a guarded buffer and checks it kept to its width.
Field format(double x, int width, int decimals) {
  std::string buffer(static_cast<std::size_t>(width > 0 ? width : 0) + 16, '#');
  bool fitted = format_fixed(x, width, decimals, buffer.data());
  std::size_t end = static_cast<std::size_t>(width > 0 ? width : 0);
  EXPECT_EQ(buffer.substr(end), std::string(16, '#')) << "wrote past the field";
  return {buffer.substr(0, end), fitted};
}


struct Case {
  double x;
  int width;
  int decimals;
  const char* text;
};

void check_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Field f = format(c.x, c.width, c.decimals);
    EXPECT_EQ(f.text, c.text) << c.x << " (" << c.width << "," << c.decimals << ")";
    EXPECT_EQ(f.fitted, f.text != stars(c.width)) << c.x << " (" << c.width << "," << c.decimals << ")";
  }
}

TEST(FixedOutput, TimeStampFields) {
  check_cases({
      {123.456789, 10, 6, "123.456789"},
      {5.5, 10, 6, "  5.500000"},
      {-12.3, 10, 6, "-12.300000"},
      {-5.5, 10, 6, " -5.500000"},
      {-123.456789, 10, 6, "**********"},
      {1000.0, 10, 6, "**********"},
      {999.9999994, 10, 6, "999.999999"},
      {999.9999996, 10, 6, "**********"},
      {-99.9999994, 10, 6, "-99.999999"},
      {-99.9999996, 10, 6, "**********"},
      {0.04, 10, 6, "  0.040000"},
      {-0.04, 10, 6, " -0.040000"},
      {0.0000006, 10, 6, "  0.000001"},
      {0.0000005, 10, 6, "  0.000000"},  // its double lies just below the half
      {-0.0000004, 10, 6, "  0.000000"},
      {0.0, 10, 6, "  0.000000"},
      {-0.0, 10, 6, "  0.000000"},
      {0.0078125, 10, 6, "  0.007812"},  // exact half, to even
      {123.4921875, 10, 6, "123.492188"},
      {1.0, 10, 6, "  1.000000"},
      {123.316115104, 10, 6, "123.316115"},
      {kNaN, 10, 6, " NaN      "},
      {-kNaN, 10, 6, " NaN      "},
      {kInf, 10, 6, " Infinity "},
      {-kInf, 10, 6, " -Infinity"},
      {kLeastSubnormal, 10, 6, "**********"},  // '.000000E+00' needs 11
      {-DBL_MIN / 2, 10, 6, "**********"},
      {DBL_MIN, 10, 6, "  0.000000"},  // the least normal value is an ordinary zero
      {DBL_MAX, 10, 6, "**********"},
  });
}

TEST(FixedOutput, ValueFields) {
  check_cases({
      {12.3, 6, 1, "  12.3"},
      {-12.3, 6, 1, " -12.3"},
      {-0.5, 6, 1, "  -0.5"},
      {0.04, 6, 1, "   0.0"},
      {-0.04, 6, 1, "   0.0"},
      {0.05, 6, 1, "   0.1"},  // the double of 0.05 lies above the half
      {-0.05, 6, 1, "  -0.1"},
      {0.25, 6, 1, "   0.2"},
      {0.75, 6, 1, "   0.8"},
      {12.75, 6, 1, "  12.8"},
      {-12.75, 6, 1, " -12.8"},
      {99.95, 6, 1, " 100.0"},
      {9999.94, 6, 1, "9999.9"},
      {9999.95, 6, 1, "******"},
      {-999.94, 6, 1, "-999.9"},
      {-999.95, 6, 1, "******"},
      {1.0e20, 6, 1, "******"},
      {12345.6, 6, 1, "******"},
      {1015.2, 6, 1, "1015.2"},
      {kNaN, 6, 1, " NaN  "},
      {kInf, 6, 1, "******"},
      {-kInf, 6, 1, "******"},
      {kLeastSubnormal, 6, 1, ".0E+00"},
      {-kLeastSubnormal, 6, 1, ".0E+00"},
      {DBL_MIN - kLeastSubnormal, 6, 1, ".0E+00"},  // the greatest subnormal
  });
}

TEST(FixedOutput, NarrowAndOddFields) {
  check_cases({
      // The lone zero goes first when room runs out; then the field overflows.
      {0.5, 3, 1, "0.5"},
      {-0.5, 3, 1, "-.5"},
      {0.5, 2, 1, ".5"},
      {-0.5, 2, 1, "**"},
      {0.5, 4, 3, ".500"},
      {-0.5, 4, 3, "****"},
      {0.5, 5, 3, "0.500"},
      // No decimals: the point is the last position.
      {12.0, 3, 0, "12."},
      {12.0, 2, 0, "**"},
      {0.4, 2, 0, "0."},
      {0.4, 1, 0, "."},
      {-0.4, 3, 0, " 0."},
      {0.5, 2, 0, "0."},   // a half rounds to the even 0
      {1.5, 2, 0, "2."},
      {2.5, 2, 0, "2."},
      {-2.5, 3, 0, "-2."},
      {0.6, 1, 0, "*"},
      // The decimals and the point alone overflow the field.
      {0.0, 3, 3, "***"},
      {0.0, 2, 5, "**"},
      // Rounding that carries into a new integer digit.
      {9.96, 4, 1, "10.0"},
      {9.96, 3, 1, "***"},
      {-0.96, 4, 1, "-1.0"},
      {0.96, 3, 1, "1.0"},
      // Width against the integer digits at the edge of the estimate.
      {1e15, 17, 0, "1000000000000000."},
      {1e15, 16, 0, "****************"},
      {9007199254740993.0, 17, 0, "9007199254740992."},
      {1e22, 24, 0, "10000000000000000000000."},
      {1e22, 23, 0, "***********************"},
      {1e23, 24, 0, "99999999999999991611392."},
      {1e23, 23, 0, "***********************"},
  });
}

TEST(FixedOutput, SpecialValueTexts) {
  check_cases({
      {kNaN, 4, 0, " NaN"},
      {kNaN, 3, 0, "***"},
      {-kNaN, 5, 2, " NaN "},
      {kInf, 9, 1, " Infinity"},
      {kInf, 8, 1, "********"},
      {-kInf, 10, 0, " -Infinity"},
      {-kInf, 9, 0, "*********"},
      {-kInf, 12, 3, " -Infinity  "},
      // Zero in exponent form: the "0" goes when that alone makes it fit.
      {kLeastSubnormal, 12, 5, " 0.00000E+00"},
      {kLeastSubnormal, 11, 5, "0.00000E+00"},
      {-kLeastSubnormal, 10, 5, ".00000E+00"},
      {kLeastSubnormal, 9, 5, "*********"},
      {kLeastSubnormal, 6, 0, "0.E+00"},
      {kLeastSubnormal, 5, 0, ".E+00"},
      {kLeastSubnormal, 4, 0, "****"},
  });
}

TEST(FixedOutput, NothingForNoWidthAndAsterisksForNegativeDecimals) {
  Field none = format(1.0, 0, 0);
  EXPECT_EQ(none.text, "");
  EXPECT_FALSE(none.fitted);
  EXPECT_FALSE(format(1.0, -3, 1).fitted);
  check_cases({{1.0, 5, -1, "*****"}});
}

// Wide fields keep 37 significant digits, rounded, and show zeros beyond.
TEST(FixedOutput, WideFieldsKeepThirtySevenSignificantDigits) {
  const std::string one_e308 = "1000000000000000010979063629440455417";  // next digit 4
  const std::string two_thirds = "6666666666666666296592325124947819859";  // ...858|789 rounds up
  const std::string one_tenth = "1000000000000000055511151231257827021";  // next digit 1
  struct Wide {
    double x;
    int width;
    int decimals;
    std::string text;
  };
  const std::vector<Wide> cases = {
      {1e308, 400, 0, std::string(90, ' ') + one_e308 + std::string(272, '0') + "."},
      {-1e308, 400, 2, std::string(87, ' ') + "-" + one_e308 + std::string(272, '0') + ".00"},
      {1e308, 309, 0, stars(309)},
      {1e308, 310, 0, one_e308 + std::string(272, '0') + "."},
      {2.0 / 3, 61, 50, std::string(9, ' ') + "0." + two_thirds + std::string(13, '0')},
      {0.1, 70, 60, std::string(8, ' ') + "0." + one_tenth + std::string(23, '0')},
      {0.1, 61, 59, "0." + one_tenth + std::string(22, '0')},
      {0.1, 60, 59, "." + one_tenth + std::string(22, '0')},
      {0.1, 59, 59, stars(59)},
      // Up to 37 digits the decimals alone set the rounding.
      {0.1, 40, 37, " 0.1000000000000000055511151231257827021"},
      {0.1, 40, 38, "0.10000000000000000555111512312578270210"},
      {0.1, 40, 36, "  0.100000000000000005551115123125782702"},
      {0.1, 300, 2, std::string(296, ' ') + "0.10"},
      {kLeastSubnormal, 200, 150, std::string(44, ' ') + "0." + std::string(150, '0') + "E+00"},
      {123.5, 300, 0, std::string(296, ' ') + "124."},
  };
  for (const Wide& c : cases) {
    Field f = format(c.x, c.width, c.decimals);
    EXPECT_EQ(f.text, c.text) << c.x << " (" << c.width << "," << c.decimals << ")";
    EXPECT_EQ(f.fitted, f.text != stars(c.width));
  }
}

TEST(FixedOutputDeathTest, WideFieldWithoutMemoryEndsTheRun) {
  EXPECT_EXIT(
      {
        TestHost fake(TestHost::pass_through);
        fake.fail_resize = true;
        ScopedHost scoped(&fake);
        format(1.0, 100, 2);
      },
      ::testing::ExitedWithCode(testing::condition_status(41)), "severe \\(41\\): insufficient virtual memory");
}

// ---- Exactness against the C library's printf (see fixed_reference.h).

// Compares format_fixed with the reference and reports the first few misses.
class Comparer {
 public:
  void check(double x, int width, int decimals) {
    ++compared_;
    std::string got = format(x, width, decimals).text;
    std::string want = reference(x, width, decimals);
    if (got != want && ++misses_ <= 10) {
      ADD_FAILURE() << "x=" << printf_text("%.*a", 13, x) << " (" << width << "," << decimals << ") got '"
                    << got << "' want '" << want << "'";
    }
  }
  long compared() const { return compared_; }
  long misses() const { return misses_; }

 private:
  long compared_ = 0;
  long misses_ = 0;
};

double from_bits(std::uint64_t bits) {
  double x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

struct Shape {
  int width;
  int decimals;
};

TEST(FixedOutput, MatchesExactReferenceOnRandomValues) {
  std::mt19937_64 random(20240611);
  // Each source draws one value.
  std::vector<double (*)(std::mt19937_64&)> sources = {
      [](std::mt19937_64& r) { return from_bits(r()); },
      [](std::mt19937_64& r) { return std::uniform_real_distribution<double>(-1e4, 1e4)(r); },
      [](std::mt19937_64& r) { return std::uniform_real_distribution<double>(-1000, 1000)(r); },
      [](std::mt19937_64& r) { return std::uniform_real_distribution<double>(-1, 1)(r); },
      [](std::mt19937_64& r) { return std::uniform_real_distribution<double>(-1e-5, 1e-5)(r); },
      [](std::mt19937_64& r) {  // every magnitude from 1e-30 to 1e30
        double m = std::pow(10.0, std::uniform_real_distribution<double>(-30.0, 30.0)(r));
        return r() & 1 ? -m : m;
      },
  };
  const std::vector<Shape> shapes = {{10, 6}, {6, 1}, {3, 1}, {2, 0}, {12, 0}, {20, 10}, {33, 17}};
  Comparer comparer;
  for (const Shape& shape : shapes) {
    int rounds = shape.width == 10 || shape.width == 6 ? 250000 : 40000;
    for (auto* source : sources) {
      for (int i = 0; i < rounds; ++i) comparer.check(source(random), shape.width, shape.decimals);
    }
  }
  std::printf("[ compared ] %ld random values\n", comparer.compared());
  EXPECT_EQ(comparer.misses(), 0);
}

// Values a few steps either side of the decimal halfway points, where a
// conversion that rounds a shortened or inexact product goes wrong.
TEST(FixedOutput, MatchesExactReferenceNextToHalfwayPoints) {
  std::mt19937_64 random(777);
  Comparer comparer;
  for (Shape shape : std::vector<Shape>{{10, 6}, {6, 1}}) {
    double scale = std::pow(10.0, shape.decimals);
    double limit = std::pow(10.0, shape.width - 1);  // the greatest rounded magnitude
    std::uniform_int_distribution<std::int64_t> k(-static_cast<std::int64_t>(limit), static_cast<std::int64_t>(limit));
    for (int i = 0; i < 200000; ++i) {
      double half = (static_cast<double>(k(random)) + 0.5) / scale;
      double below = half, above = half;
      comparer.check(half, shape.width, shape.decimals);
      for (int step = 0; step < 2; ++step) {
        below = std::nextafter(below, -kInf);
        above = std::nextafter(above, kInf);
        comparer.check(below, shape.width, shape.decimals);
        comparer.check(above, shape.width, shape.decimals);
      }
    }
  }
  std::printf("[ compared ] %ld values next to halfway points\n", comparer.compared());
  EXPECT_EQ(comparer.misses(), 0);
}

// x * 10^d lies exactly halfway between two integers only when x is an odd
// multiple of 2^-(d+1). Every such value that the field can show (and a
// margin beyond) is checked: rounded to even, and equal to the reference.
TEST(FixedOutput, EveryExactHalfTheFieldsCanShowRoundsToEven) {
  Comparer comparer;
  long halves = 0;
  for (Shape shape : std::vector<Shape>{{10, 6}, {6, 1}}) {
    double step = std::ldexp(1.0, -(shape.decimals + 1));
    double reach = std::pow(10.0, shape.width - shape.decimals - 1) + 1;  // beyond the greatest shown value
    std::int64_t last = static_cast<std::int64_t>(reach / step);
    for (std::int64_t j = -last | 1; j <= last; j += 2) {
      double x = static_cast<double>(j) * step;
      ++halves;
      comparer.check(x, shape.width, shape.decimals);
      Field f = format(x, shape.width, shape.decimals);
      if (f.fitted && (f.text.back() - '0') % 2 != 0) {
        ADD_FAILURE() << x << " rounded to an odd last digit: '" << f.text << "'";
        break;
      }
    }
  }
  std::printf("[ compared ] %ld exact halves\n", halves);
  EXPECT_EQ(comparer.misses(), 0);
}

// The day line's shapes take their digits three at a time from a scaled
// fraction: every rounded value of (6, 1), and for (10, 6) every integer part
// with each two-digit value in every decimal pair and each three-digit value
// in both decimal triples, both signs.
TEST(FixedOutput, DayLineShapesShowEveryDigitPatternLikeTheReference) {
  Comparer comparer;
  for (int units = 0; units <= 100000; ++units) {
    comparer.check(units / 10.0, 6, 1);
    comparer.check(-units / 10.0, 6, 1);
  }
  for (int whole = 0; whole <= 1000; ++whole) {
    for (int pair = 0; pair <= 100; ++pair) {
      const int part = pair == 100 ? 999999 : pair * 10101;  // pp.pp.pp, then all nines
      const double x = (whole * 1000000.0 + part) / 1e6;
      comparer.check(x, 10, 6);
      comparer.check(-x, 10, 6);
    }
    for (int triple = whole % 7; triple < 1000; triple += 7) {  // ttt.ttt, every triple at every 7th whole
      const double x = (whole * 1000000.0 + triple * 1001) / 1e6;
      comparer.check(x, 10, 6);
      comparer.check(-x, 10, 6);
    }
  }
  std::printf("[ compared ] %ld digit patterns\n", comparer.compared());
  EXPECT_EQ(comparer.misses(), 0);
}

// Values whose product with 10^d, rounded to a double, is exactly a half
// although the exact product is not: the double estimate cannot tell the
// side, and the exact product must.
TEST(FixedOutput, ProductsRoundedOntoAHalfAreDecidedExactly) {
  std::mt19937_64 random(31337);
  Comparer comparer;
  long landed = 0;
  for (Shape shape : std::vector<Shape>{{10, 6}, {6, 1}}) {
    const double scale = std::pow(10.0, shape.decimals);
    const auto limit = static_cast<std::int64_t>(std::pow(10.0, shape.width - 1));
    std::uniform_int_distribution<std::int64_t> units(0, limit);
    for (int i = 0; i < 100000; ++i) {
      const double half = static_cast<double>(units(random)) + 0.5;
      double x = std::nextafter(half / scale, 0.0);
      for (int step = 0; step < 4; ++step, x = std::nextafter(x, kInf)) {
        const bool tie = std::fmod(std::ldexp(x, shape.decimals + 1), 2.0) == 1.0;
        if (x * scale != half || tie) continue;
        ++landed;
        comparer.check(x, shape.width, shape.decimals);
        comparer.check(-x, shape.width, shape.decimals);
      }
    }
  }
  std::printf("[ compared ] %ld values landing on a half\n", landed);
  EXPECT_GT(landed, 100000);
  EXPECT_EQ(comparer.misses(), 0);
}

// Any width and decimal count, values of every magnitude, subnormals included.
TEST(FixedOutput, MatchesExactReferenceAtAnyWidth) {
  std::mt19937_64 random(4242);
  Comparer comparer;
  std::uniform_int_distribution<int> widths(1, 420);
  for (int i = 0; i < 150000; ++i) {
    int width = widths(random);
    int decimals = std::uniform_int_distribution<int>(0, width + 1)(random);
    double x = i % 2 ? from_bits(random())
                     : std::ldexp(std::uniform_real_distribution<double>(0.5, 1.0)(random),
                                  std::uniform_int_distribution<int>(-1080, 1024)(random));
    if (i % 3 == 0) x = -x;
    comparer.check(x, width, decimals);
  }
  std::printf("[ compared ] %ld values at random widths\n", comparer.compared());
  EXPECT_EQ(comparer.misses(), 0);
}

}  // namespace
}  // namespace corvane
