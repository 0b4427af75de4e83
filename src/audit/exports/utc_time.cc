/*
 * Turns fractional day-of-year stamps into UTC millisecond instants and writes those instants as
 * ISO 8601 text. Dates and day counts are converted both ways through 400-year eras of years that
 * start in March. Each instant is first split into a floored day and the milliseconds within it,
 * so instants before 1970 print correctly. IsoTextWriter keeps the date and the text up to the
 * minute from one call to the next, and rebuilds them only when an instant lies outside that
 * minute. It gives the same text as put_iso_text, in any order of calls.
 */
#include "audit/exports/utc_time.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "audit/exports/digits.h"

namespace corvane::audit::exports {

namespace {

constexpr std::int64_t kMillisecondsADay = 86'400'000;

// Days since 1970-01-01 of a civil date (H. Hinnant's days_from_civil).
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  // Years are counted from March, so the leap day ends its year; January and February count as
  // part of the year before.
  year -= month <= 2;
  // Rounds toward minus infinity for negative years; an era is 400 years, or 146097 days.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto year_of_era = static_cast<unsigned>(year - era * 400);
  // This is the day of the March-based year: 1 March gives (0 + 2) / 5 = 0, and 1 January gives
  // (153 * 10 + 2) / 5 = 306.
  const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // 719468 moves the count so that 1970-01-01 gives 0: year 1969 gives era 4 and day_of_era
  // 135080, and 4 * 146097 + 135080 = 719468.
  return era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
}

struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

CivilDate civil_from_days(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto day_of_era = static_cast<unsigned>(days - era * 146097);
  // Removes the leap days within the era before dividing by 365, so the last day of a leap year
  // stays in that year.
  const unsigned year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const unsigned shifted_month = (5 * day_of_year + 2) / 153;
  const unsigned day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
  const unsigned month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  // Adds back the year taken away for January and February.
  return {static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2), month, day};
}

// `width` digits, leading zeros shown.
char* put_fixed_digits(std::uint64_t value, int width, char* out) {
  // Digits are written from the right; any digit past `width` is dropped, so callers keep `value`
  // within the width.
  for (int k = width - 1; k >= 0; --k) {
    out[k] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return out + width;
}

}  // namespace

std::optional<int> year_from_two_digits(int two_digits) {
  if (two_digits < 0 || two_digits > 99) return std::nullopt;
  // For example, 68 gives 2068 and 69 gives 1969.
  return two_digits >= 69 ? 1900 + two_digits : 2000 + two_digits;
}

std::int64_t days_to_new_year(std::int64_t year) { return days_from_civil(year, 1, 1); }

std::optional<UtcInstant> instant_of_stamp(int year, double stamp) {
  return instant_after_new_year(days_to_new_year(year), stamp);
}

std::optional<UtcInstant> instant_after_new_year(std::int64_t new_year, double stamp) {
  constexpr double kLimit = 2147483648.0;
  // The limit is 2^31 days.
  if (!(std::fabs(stamp) < kLimit)) return std::nullopt;  // NaN too
  const double whole_days = std::floor(stamp);
  const double fraction = stamp - whole_days;  // exact
  // A fraction very close to 1 can round to a full 86400000, which just carries into the next
  // day's midnight.
  const auto fraction_ms = static_cast<std::int64_t>(std::nearbyint(fraction * static_cast<double>(kMillisecondsADay)));
  // The minus 1 is there because stamp 1.0 is 1 January itself. Day 367 of 2024 gives new_year +
  // 366, which is 1 January 2025.
  const std::int64_t days = new_year + static_cast<std::int64_t>(whole_days) - 1;
  return UtcInstant{days * kMillisecondsADay + fraction_ms};
}

namespace {

struct DayAndTime {
  std::int64_t days;     // since 1970-01-01
  std::uint32_t in_day;  // milliseconds
};

DayAndTime split(UtcInstant instant) {
  std::int64_t days = instant.milliseconds / kMillisecondsADay;
  // C++ division truncates toward zero, so a negative remainder is moved into the day before. For
  // example, -1 ms gives day -1 and 86399999 ms.
  std::int64_t in_day = instant.milliseconds % kMillisecondsADay;
  if (in_day < 0) {
    in_day += kMillisecondsADay;
    --days;
  }
  return {days, static_cast<std::uint32_t>(in_day)};
}

char* put_two(std::uint32_t value, char* out) { return put_two_digits(value, out); }

// "HH:MM:SS.mmmZ"
char* put_time_of_day(std::uint32_t ms, char* p) {
  p = put_two(ms / 3'600'000, p);
  *p++ = ':';
  p = put_two(ms / 60'000 % 60, p);
  *p++ = ':';
  p = put_two(ms / 1000 % 60, p);
  *p++ = '.';
  const std::uint32_t thousandths = ms % 1000;
  *p++ = static_cast<char>('0' + thousandths / 100);
  p = put_two(thousandths % 100, p);
  *p++ = 'Z';
  return p;
}

// "YYYY-MM-DDT"
char* put_date(std::int64_t days, char* out) {
  const CivilDate date = civil_from_days(days);
  char* p = out;
  // Years 0 to 9999 take four unsigned digits. Other years take a sign and at least four digits;
  // to_chars writes magnitudes from 10000 up.
  if (date.year >= 0 && date.year <= 9999) {
    p = put_fixed_digits(static_cast<std::uint64_t>(date.year), 4, p);
  } else {
    *p++ = date.year < 0 ? '-' : '+';
    const std::uint64_t magnitude = date.year < 0 ? static_cast<std::uint64_t>(-date.year)
                                                  : static_cast<std::uint64_t>(date.year);
    p = magnitude < 10000 ? put_fixed_digits(magnitude, 4, p) : std::to_chars(p, out + kIsoTextRoom, magnitude).ptr;
  }
  *p++ = '-';
  p = put_fixed_digits(date.month, 2, p);
  *p++ = '-';
  p = put_fixed_digits(date.day, 2, p);
  *p++ = 'T';
  return p;
}

}  // namespace

int put_iso_text(UtcInstant instant, char* out) {
  const DayAndTime t = split(instant);
  return static_cast<int>(put_time_of_day(t.in_day, put_date(t.days, out)) - out);
}

void IsoTextWriter::start_minute(UtcInstant instant) {
  const DayAndTime t = split(instant);
  // The date text is rebuilt only when the day changes.
  if (t.days != day_) {
    day_ = t.days;
    date_length_ = static_cast<int>(put_date(t.days, date_) - date_);
  }
  // Rounds the instant down to the first millisecond of its minute; put measures from this point.
  minute_ = instant.milliseconds - t.in_day % 60'000;
  std::memcpy(prefix_, date_, static_cast<std::size_t>(date_length_));
  char* p = put_two(t.in_day / 3'600'000, prefix_ + date_length_);
  *p++ = ':';
  p = put_two(t.in_day / 60'000 % 60, p);
  *p++ = ':';
  prefix_length_ = static_cast<int>(p - prefix_);
}

int IsoTextWriter::put(UtcInstant instant, char* out) {
  // Unsigned: an instant before the minute wraps to a large number.
  std::uint64_t in_minute = static_cast<std::uint64_t>(instant.milliseconds) - static_cast<std::uint64_t>(minute_);
  if (in_minute >= 60'000) [[unlikely]] {
    start_minute(instant);
    in_minute = static_cast<std::uint64_t>(instant.milliseconds - minute_);
  }
  // The usual prefix in one fixed copy (out has kIsoTextRoom of room).
  constexpr int kUsual = 24;
  static_assert(kUsual <= kIsoTextRoom);
  // The usual prefix "YYYY-MM-DDTHH:MM:" has 17 chars. The 24-byte copy reads past it, but the 7
  // extra bytes are overwritten by "SS.mmmZ".
  if (prefix_length_ <= kUsual) [[likely]]
    std::memcpy(out, prefix_, kUsual);
  else
    std::memcpy(out, prefix_, static_cast<std::size_t>(prefix_length_));
  char* p = out + prefix_length_;
  // in_minute is below 60000 here, so seconds run from 0 to 59.
  const auto ms = static_cast<std::uint32_t>(in_minute);
  const std::uint32_t seconds = ms / 1000;
  const std::uint32_t thousandths = ms - seconds * 1000;
  p = put_two(seconds, p);
  *p++ = '.';
  *p++ = static_cast<char>('0' + thousandths / 100);
  p = put_two(thousandths % 100, p);
  *p++ = 'Z';
  return static_cast<int>(p - out);
}

std::string iso_text(UtcInstant instant) {
  // kIsoTextRoom leaves room for a signed year of any size.
  char text[kIsoTextRoom];
  return std::string(text, static_cast<std::size_t>(put_iso_text(instant, text)));
}

}  // namespace corvane::audit::exports
