// Text for the picture's page: escaped for HTML, and numbers with a fixed
// number of decimals.
#ifndef CORVANE_AUDIT_PICTURE_HTML_H_
#define CORVANE_AUDIT_PICTURE_HTML_H_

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

// "Day 007", and the id of its section, "day-7".
void append_day_name(std::string& out, std::int32_t day);
void append_day_anchor(std::string& out, std::int32_t day);

// `value` with leading zeros to `width` digits (hours and days in labels).
void append_zero_filled(std::string& out, std::int64_t value, int width);

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_PICTURE_HTML_H_
