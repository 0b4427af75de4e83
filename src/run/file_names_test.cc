/*
 * Checks zero_filled at the edges of widths 2 and 3 (the largest value that fits, the first that
 * does not, and negatives). Also checks that day and hourly names join each piece at its fixed
 * length, from an empty prefix up to a 100-character one giving 111 characters.
 */
#include "run/file_names.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

std::string filled(std::int64_t value, int width) {
  // Width 3 is the widest these cases use, and zero_filled writes no null, so exactly width
  // characters are taken from the buffer.
  char text[3];
  zero_filled(value, width, text);
  return std::string(text, static_cast<std::size_t>(width));
}

TEST(FileNames, ZeroFilledTextsAndAsterisks) {
  EXPECT_EQ(filled(0, 2), "00");
  EXPECT_EQ(filled(5, 2), "05");
  EXPECT_EQ(filled(99, 2), "99");
  EXPECT_EQ(filled(100, 2), "**");
  EXPECT_EQ(filled(2004, 2), "**");
  EXPECT_EQ(filled(-1, 2), "**");
  EXPECT_EQ(filled(5, 3), "005");
  EXPECT_EQ(filled(365, 3), "365");
  EXPECT_EQ(filled(1000, 3), "***");
  EXPECT_EQ(filled(-2147483648LL, 3), "***");
}

TEST(FileNames, DayAndHourlyNamesUseEveryPieceAtItsLength) {
  EXPECT_EQ(day_file_name("04", "123").view(), "ship04123.dat");
  FileName primary = hourly_file_name("/data/gps/m", "04", "123", "07", ".p01");
  EXPECT_EQ(primary.view(), "/data/gps/m0412307.p01");
  EXPECT_EQ(hourly_file_name("", "04", "123", "07", ".p02").view(), "0412307.p02");
  std::string prefix(100, 'd');
  EXPECT_EQ(hourly_file_name(prefix, "**", "***", "23", ".p02").view().size(), 111u);
}

}  // namespace
}  // namespace corvane
