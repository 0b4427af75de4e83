// Day stamps as instants in UTC. A stamp is a fractional day of the year,
// day 1 at 00:00 being 1.0, and is not reduced at the year end: day 367 of
// 2024 is 1 January 2025.
#ifndef CORVANE_AUDIT_EXPORTS_UTC_TIME_H_
#define CORVANE_AUDIT_EXPORTS_UTC_TIME_H_

#include <cstdint>
#include <optional>
#include <string>

namespace corvane::audit::exports {

// Milliseconds since 1970-01-01 00:00:00 UTC (before it: negative).
struct UtcInstant {
  std::int64_t milliseconds;
  friend bool operator==(UtcInstant, UtcInstant) = default;
  friend auto operator<=>(UtcInstant, UtcInstant) = default;
};

// The year of a two-digit year as POSIX %y reads it: 69-99 in the 1900s,
// 00-68 in the 2000s; empty outside 0-99.
std::optional<int> year_from_two_digits(int two_digits);

// The instant of `stamp` in `year`, to the nearest millisecond (the stamps
// are made from whole milliseconds); empty for a stamp that is not finite or
// lies more than 2^31 days off.
std::optional<UtcInstant> instant_of_stamp(int year, double stamp);

// The same for a year whose 1 January is `new_year` days after 1970-01-01
// (see days_to_new_year), for many stamps of one year.
std::optional<UtcInstant> instant_after_new_year(std::int64_t new_year, double stamp);

// Days since 1970-01-01 of 1 January of `year` (proleptic Gregorian).
std::int64_t days_to_new_year(std::int64_t year);

// ISO 8601 with milliseconds, e.g. "2024-12-26T10:30:00.000Z"; a year
// outside 0-9999 is signed.
std::string iso_text(UtcInstant instant);

// Writes iso_text to `out` (kIsoTextRoom chars of room); returns its length.
inline constexpr int kIsoTextRoom = 40;
int put_iso_text(UtcInstant instant, char* out);

// put_iso_text with the text up to the seconds kept from one call to the
// next: the times of a cruise come in order, many in the same minute.
class IsoTextWriter {
 public:
  int put(UtcInstant instant, char* out);

 private:
  void start_minute(UtcInstant instant);

  std::int64_t day_ = INT64_MIN;     // days since 1970-01-01 of date_
  std::int64_t minute_ = INT64_MAX;  // the first millisecond of prefix_'s minute
  char date_[kIsoTextRoom] = {};     // "YYYY-MM-DDT"
  int date_length_ = 0;
  char prefix_[kIsoTextRoom] = {};   // "YYYY-MM-DDTHH:MM:"
  int prefix_length_ = 0;
};

}  // namespace corvane::audit::exports

#endif  // CORVANE_AUDIT_EXPORTS_UTC_TIME_H_
