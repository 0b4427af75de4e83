#include "audit/exports/position.h"

#include <gtest/gtest.h>

namespace corvane::audit::exports {
namespace {

TEST(Position, DegreesAndMinutesToDecimalDegrees) {
  struct Case {
    const char* text;
    const char* hemisphere;
    Axis axis;
    std::optional<double> degrees;
  };
  const Case cases[] = {
      {"5412.3000", "N", Axis::latitude, 54.205},
      {"5412.3000", "S", Axis::latitude, -54.205},
      {"00930.0000", "W", Axis::longitude, -9.5},
      {"17959.9999", "E", Axis::longitude, 179.0 + 59.9999 / 60.0},
      {" 0000.0000 ", " N ", Axis::latitude, 0.0},
      {"9000.0000", "S", Axis::latitude, -90.0},
      {"3", "N", Axis::latitude, 3.0 / 60.0},
      // invalid: hemisphere of the other axis, missing, lower case, two letters
      {"5412.3000", "E", Axis::latitude, std::nullopt},
      {"00930.0000", "N", Axis::longitude, std::nullopt},
      {"5412.3000", "", Axis::latitude, std::nullopt},
      {"5412.3000", "n", Axis::latitude, std::nullopt},
      {"5412.3000", "NS", Axis::latitude, std::nullopt},
      // invalid: minutes of 60 or more, beyond the pole or the date line, not a plain number
      {"5460.0000", "N", Axis::latitude, std::nullopt},
      {"9000.0001", "N", Axis::latitude, std::nullopt},
      {"18000.0100", "E", Axis::longitude, std::nullopt},
      {"-5412.3", "N", Axis::latitude, std::nullopt},
      {"5412.3e1", "N", Axis::latitude, std::nullopt},
      {"54 12.3", "N", Axis::latitude, std::nullopt},
      {"5412.3.0", "N", Axis::latitude, std::nullopt},
      {"", "N", Axis::latitude, std::nullopt},
      {".", "N", Axis::latitude, std::nullopt},
      {"nan", "N", Axis::latitude, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<double> degrees = decimal_degrees(c.text, c.hemisphere, c.axis);
    ASSERT_EQ(degrees.has_value(), c.degrees.has_value()) << c.text << " " << c.hemisphere;
    if (degrees) {
      EXPECT_NEAR(*degrees, *c.degrees, 1e-12) << c.text << " " << c.hemisphere;
    }
  }
}

TEST(Position, CommaFieldsCountFromColumnSeven) {
  // Commas in columns 1 to 6 are not counted.
  const std::string_view line = "0,23456,$GPGGA,101500.00,5412.3000,N,00930.0000,W,1";
  EXPECT_EQ(comma_field(line, 2), "$GPGGA");
  EXPECT_EQ(comma_field(line, 4), "5412.3000");
  EXPECT_EQ(comma_field(line, 5), "N");
  EXPECT_EQ(comma_field(line, 8), "1");  // the last runs to the end of the line
  EXPECT_EQ(comma_field(line, 9), std::nullopt);
  EXPECT_EQ(comma_field(line, 1), std::nullopt);
  EXPECT_EQ(comma_field("0512345,a,,b", 3), "");
  EXPECT_EQ(comma_field("012345,x", 2), "x");  // a comma in column 7 is comma 1
  EXPECT_EQ(comma_field("0123", 2), std::nullopt);
}

}  // namespace
}  // namespace corvane::audit::exports
