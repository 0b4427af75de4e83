// Text for the picture's page: escaped for HTML, and numbers with a fixed
// number of decimals.
#ifndef CORVANE_AUDIT_PICTURE_HTML_H_
#define CORVANE_AUDIT_PICTURE_HTML_H_

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::audit {

// Appends `text` for an HTML text or attribute: & < > " ' as references,
// bytes that are not UTF-8 and control characters other than the line feed
// as the text \xNN.
void append_escaped(std::string& out, std::string_view text);

// Appends `value` rounded to `decimals` decimals (the one place where the page
// rounds); a value that is not finite as "-".
void append_fixed(std::string& out, double value, int decimals);

void append_integer(std::string& out, std::int64_t value);

// `before`, then `value`.
void append_count(std::string& out, const char* before, std::int64_t value);

// A day as the page names it: the year as the settings give it (24) and the
// day of the year. Two years' day 1 are two days.
struct DayKey {
  std::int32_t year = 0;
  std::int32_t day = 0;
  auto operator<=>(const DayKey&) const = default;
};

// "Day 007 of year 24"; the short form "24-007"; the id of its section,
// "day-24-7".
void append_day_name(std::string& out, const DayKey& key);
void append_day_short(std::string& out, const DayKey& key);
void append_day_anchor(std::string& out, const DayKey& key);

// `value` with leading zeros to `width` digits (hours and days in labels).
void append_zero_filled(std::string& out, std::int64_t value, int width);

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_PICTURE_HTML_H_
