#include "combine/day_line-inl.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "test_host.h"
#include "files/connection.h"
#include "temp_dir.h"

namespace corvane {
namespace {

using testing::TempDir;

struct Values {
  double v[5];
  DayValues day() const { return {v[0], v[1], v[2], v[3], v[4]}; }
};

// The line as compose_day_line and end_line give it.
std::string reference(const Values& x) {
  OutputLine line(3);
  compose_day_line(line, x.day());
  return std::string(line.record());
}

// The image's bytes, or "" when it leaves the line to compose_day_line.
std::string image_of(const Values& x) {
  char out[kDayImageRoom];
  if (!compose_day_image(out, x.day())) return "";
  return std::string(out, kDayLineBytes);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = HUGE_VAL;
const double kSubnormal = DBL_MIN / 4;

// Every value in every column: the image is the composed line whenever it is
// made, and it is made for every value with a plain number text.
TEST(DayLine, ImageIsTheComposedLine) {
  struct Case {
    double value;
    bool plain_time;   // image made with the value in a time column
    bool plain_value;  // ... in a value column
  };
  const Case cases[] = {
      {0.0, true, true},
      {-0.0, true, true},
      {1e-300, true, true},       // rounds to zero
      {-0.04, true, true},        // rounds to zero: no minus sign
      {-0.05, true, true},        // a half from below in binary: -0.1
      {0.25, true, true},         // an exact half: even, 0.2
      {-0.75, true, true},        // an exact half: even, -0.8
      {2.5e-7, true, true},       // nearest double above the half
      {0.0000005, true, true},
      {123.456789, true, true},
      {100.0, true, true},
      {999.9999994, true, true},
      {999.9999995, true, true},   // 999.99999949999994: down to 999.999999
      {999.9999996, false, true},  // the time rounds up to 1000.000000: asterisks
      {-99.9999994, true, true},
      {-99.9999996, false, true},  // -100.000000 has no room
      {-100.0, false, true},
      {9999.94, false, true},
      {9999.95, false, false},  // 10000.0: asterisks
      {-999.94, false, true},
      {-999.96, false, false},
      {1e9, false, false},
      {-1e300, false, false},
      {kNaN, false, false},
      {kInf, false, false},
      {-kInf, false, false},
      {kSubnormal, false, false},  // a text of its own
      {-kSubnormal, false, false},
      {DBL_MIN, true, true},
      {1.0, true, true},          // the least time stamp whose blanks come with its digits
      {0.9999994, true, true},    // 0.999999
      {0.9999996, true, true},    // 1.000000
      {9.9999996, true, true},    // 10.000000
      {99.9999996, true, true},   // 100.000000
      {0.05, true, true},         // 0.1: no digit before the point but the lone 0
      {0.96, true, true},         // 1.0
      {99.96, true, true},        // 100.0
      {999.96, true, true},       // 1000.0 as a value
  };
  // With a minus sign elsewhere in the line, and with every other value
  // positive, where the blanks come with the first digits.
  const Values bases[] = {{{123.456789, 123.4568, 12.3, -3.5, 1015.2}}, {{123.456789, 1.4568, 12.3, 3.5, 1015.2}}};
  for (const Values& base : bases) {
    for (const Case& c : cases) {
      for (int column = 0; column < 5; ++column) {
        Values x = base;
        x.v[column] = c.value;
        const std::string image = image_of(x);
        const bool expect_image = column < 2 ? c.plain_time : c.plain_value;
        EXPECT_EQ(!image.empty(), expect_image) << c.value << " in column " << column;
        if (!image.empty()) {
          EXPECT_EQ(image, reference(x)) << c.value << " in column " << column;
        }
      }
    }
  }
}

// Lines of positive values take their blanks with the first three digits:
// every value text in each value column, and every integer part of a time
// stamp from 1 on with each three-digit decimal group.
TEST(DayLine, ImageOfPositiveValuesShowsEveryDigitPattern) {
  int compared = 0;
  for (int units = 1; units < 100000; ++units) {
    for (int column = 2; column < 5; ++column) {
      Values x = {{5.041666, 5.041678, 12.3, 270.1, 1015.2}};
      x.v[column] = units / 10.0;
      ASSERT_EQ(image_of(x), reference(x)) << units;
      ++compared;
    }
  }
  for (int whole = 1; whole < 1000; ++whole) {
    for (int triple = whole % 7; triple < 1000; triple += 7) {
      const double stamp = (whole * 1000000.0 + triple * 1001) / 1e6;  // whole.ttt ttt
      Values x = {{stamp, 366.0 - stamp / 3, 12.3, 270.1, 1015.2}};
      ASSERT_EQ(image_of(x), reference(x)) << stamp;
      ++compared;
    }
  }
  EXPECT_EQ(compared, 3 * 99999 + 142715);
}

// Random values of the day line's kinds, exact halves among them, and random
// bit patterns: wherever the image is made it is the composed line.
TEST(DayLine, ImageIsTheComposedLineForRandomValues) {
  std::mt19937_64 random(2024);
  std::uniform_real_distribution<double> time(-120.0, 1100.0);
  std::uniform_real_distribution<double> value(-1100.0, 11000.0);
  std::uniform_int_distribution<long long> eighths(-100000, 100000);
  auto any_bits = [&] {
    double x;
    const std::uint64_t bits = random();
    std::memcpy(&x, &bits, sizeof x);
    return x;
  };
  int made = 0;
  int lines = 0;
  for (int kind = 0; kind < 4; ++kind) {
    for (int i = 0; i < 50000; ++i) {
      Values x;
      for (int k = 0; k < 5; ++k) {
        switch (kind) {
          case 0: x.v[k] = k < 2 ? time(random) : value(random); break;
          case 1:  // n * 7812.5 and n * 1.25: exact halves for odd n and for n = 2 mod 4
            x.v[k] = static_cast<double>(eighths(random)) / (k < 2 ? 128.0 : 8.0);
            break;
          case 2:  // close to a half, on either side
            x.v[k] = k < 2 ? std::round(time(random) * 1e6) / 1e6 + 5e-7 : std::round(value(random)) + 0.05;
            break;
          default: x.v[k] = any_bits(); break;
        }
      }
      const std::string image = image_of(x);
      ++lines;
      if (image.empty()) continue;
      ++made;
      ASSERT_EQ(image, reference(x)) << x.v[0] << ' ' << x.v[1] << ' ' << x.v[2] << ' ' << x.v[3] << ' ' << x.v[4];
    }
  }
  EXPECT_GT(made, lines / 4);  // the first three kinds mostly fit
}

// write_day_line: one write a line, the image's lines and the others alike.
TEST(DayLine, EachLineIsOneWriteOfItsComposedText) {
  TempDir dir;
  const std::string name = dir.file("ship24001.dat");
  TestHost fake(TestHost::pass_through);
  ScopedHost scoped(&fake);
  ASSERT_EQ(open_connection(3, name, OpenStatus::unknown, Recovery::none), 0);
  const Values lines[] = {
      {{123.456789, 123.4568, 12.3, -0.04, 0.25}},
      {{5.041666666666667, 5.041678240740741, kNaN, 1015.2, 0.0}},
      {{1000.0, -100.0, -1000.0, 10000.0, 9999.95}},
      {{kSubnormal, 0.0, -kInf, 1.0, 2.0}},
      {{100.5, 100.25, 270.3, 271.1, 11.7}},
  };
  std::string expected;
  for (const Values& x : lines) {
    write_day_line(x.day());
    expected += reference(x);
  }
  close_connection(3);
  EXPECT_EQ(fake.writes, 5);
  EXPECT_EQ(dir.read("ship24001.dat"), expected);
}

}  // namespace
}  // namespace corvane
