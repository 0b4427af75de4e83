#include "audit/exports/utc_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "combine/time_stamp.h"

namespace corvane::audit::exports {
namespace {

TEST(UtcTime, TwoDigitYearsAsPosixReadsThem) {
  struct Case {
    int two_digits;
    std::optional<int> year;
  };
  for (const Case& c : {Case{0, 2000}, Case{24, 2024}, Case{68, 2068}, Case{69, 1969}, Case{99, 1999},
                        Case{-1, std::nullopt}, Case{100, std::nullopt}, Case{2024, std::nullopt}}) {
    EXPECT_EQ(year_from_two_digits(c.two_digits), c.year) << c.two_digits;
  }
}

// Stamps made as corvane makes them, and the instants they stand for.
TEST(UtcTime, StampsRunOnAcrossTheYearEnd) {
  struct Case {
    int year;
    std::int32_t day, hour, minute, offset, milliseconds;
    const char* iso;
  };
  const Case cases[] = {
      {2024, 361, 10, 30, 0, 0, "2024-12-26T10:30:00.000Z"},
      {2024, 1, 0, 0, 0, 0, "2024-01-01T00:00:00.000Z"},
      {2024, 60, 12, 0, 0, 1, "2024-02-29T12:00:00.001Z"},       // leap day
      {2024, 366, 23, 59, 0, 59999, "2024-12-31T23:59:59.999Z"},  // the last millisecond of a leap year
      {2024, 367, 0, 0, 0, 0, "2025-01-01T00:00:00.000Z"},        // past the year end: it runs on
      {2024, 366, 23, 59, 1, 0, "2025-01-01T00:00:00.000Z"},      // a minute sum past the hour
      {2023, 365, 23, 59, 0, 59999, "2023-12-31T23:59:59.999Z"},
      {2023, 366, 0, 0, 0, 0, "2024-01-01T00:00:00.000Z"},        // no day 366 in 2023
      {1999, 365, 23, 59, 59, 60999, "2000-01-01T00:59:00.999Z"},
      {1970, 1, 0, 0, 0, 0, "1970-01-01T00:00:00.000Z"},
      {1969, 365, 23, 59, 0, 59999, "1969-12-31T23:59:59.999Z"},  // before 1970
      {2068, 0, 12, 0, 0, 0, "2067-12-31T12:00:00.000Z"},         // day 0 is the day before 1 January
      {2024, 200, 7, 13, 37, 45678, "2024-07-18T07:50:45.678Z"},
  };
  // The writer that keeps the date from the call before gives the same texts,
  // in any order of the dates.
  IsoTextWriter writer;
  for (const Case& c : cases) {
    const double stamp = time_stamp(c.day, c.hour, c.minute, c.offset, c.milliseconds);
    const std::optional<UtcInstant> instant = instant_of_stamp(c.year, stamp);
    ASSERT_TRUE(instant) << c.iso;
    EXPECT_EQ(iso_text(*instant), c.iso) << "day " << c.day << " of " << c.year;
    for (int twice = 0; twice < 2; ++twice) {
      char text[kIsoTextRoom];
      EXPECT_EQ(std::string(text, static_cast<std::size_t>(writer.put(*instant, text))), c.iso);
    }
  }
}

// Every millisecond of a late day comes back exactly from its stamp, though
// the stamp's double is not a whole number of milliseconds.
TEST(UtcTime, EveryMillisecondOfADayComesBack) {
  const std::int64_t midnight = instant_of_stamp(2024, 366.0)->milliseconds;
  for (std::int32_t hour = 0; hour < 24; ++hour) {
    for (std::int32_t ms = 0; ms < 3'600'000; ms += 7) {
      const double stamp = time_stamp(366, hour, ms / 60'000, 0, ms % 60'000);
      const std::int64_t expected = midnight + hour * 3'600'000LL + ms;
      ASSERT_EQ(instant_of_stamp(2024, stamp)->milliseconds, expected) << hour << " " << ms;
    }
  }
}

TEST(UtcTime, StampsWithoutAnInstant) {
  EXPECT_FALSE(instant_of_stamp(2024, std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(instant_of_stamp(2024, std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(instant_of_stamp(2024, 1e12));
  // The largest days a run can name still have one.
  EXPECT_TRUE(instant_of_stamp(2024, 2147483647.5));
  EXPECT_TRUE(instant_of_stamp(2024, -2147483647.5));
}

// Times in order, as a cruise gives them: the text kept up to the minute
// is started again at every new minute, hour, day and year.
TEST(UtcTime, TimesInOrderAcrossMinutesDaysAndTheYearEnd) {
  IsoTextWriter writer;
  const std::int64_t from = (days_to_new_year(2025) - 1) * 86'400'000 + 23 * 3'600'000LL + 58 * 60'000LL;
  for (const std::int64_t step : {997, 59'999, 60'000, 60'001, 3'600'000}) {
    for (std::int64_t ms = from; ms < from + 4 * 3'600'000LL; ms += step) {
      char text[kIsoTextRoom];
      const std::string written(text, static_cast<std::size_t>(writer.put(UtcInstant{ms}, text)));
      ASSERT_EQ(written, iso_text(UtcInstant{ms})) << step;
    }
  }
}

TEST(UtcTime, YearsOutsideFourDigitsAreSigned) {
  EXPECT_EQ(iso_text(UtcInstant{(days_to_new_year(10000) + 1) * 86'400'000 + 1}), "+10000-01-02T00:00:00.001Z");
  EXPECT_EQ(iso_text(UtcInstant{days_to_new_year(-1) * 86'400'000}), "-0001-01-01T00:00:00.000Z");
  EXPECT_EQ(iso_text(UtcInstant{-1}), "1969-12-31T23:59:59.999Z");
  IsoTextWriter writer;
  char text[kIsoTextRoom];
  for (const UtcInstant instant : {UtcInstant{-1}, UtcInstant{(days_to_new_year(10000) + 1) * 86'400'000 + 1},
                                   UtcInstant{days_to_new_year(-1) * 86'400'000}, UtcInstant{0}}) {
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(writer.put(instant, text))), iso_text(instant));
  }
}

}  // namespace
}  // namespace corvane::audit::exports
