/*
 * Formats the page's pieces of text: HTML escaping, numbers with fixed decimals or plain,
 * zero-filled labels and the three forms of a day's name, each appended to the caller's string.
 */
#include "audit/picture_html.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "audit/sinks/escape.h"

namespace corvane::audit {

void append_escaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Each byte goes through valid_utf8 first. A tab, 0x09, comes out as the four characters \x09,
  // while a line feed stays so that tooltips keep their lines.
  for (const char c : valid_utf8(text)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F) {
          out += "\\x";
          out += kHex[static_cast<unsigned char>(c) >> 4];
          out += kHex[c & 15];
        } else {
          out += c;
        }
    }
  }
}

void append_fixed(std::string& out, double value, int decimals) {
  if (!std::isfinite(value)) {
    out += '-';
    return;
  }
  char buffer[64];
  const int length = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  // A negative length is a formatting failure, and one of 64 or more would be cut short; both
  // print "-", as a value that is not finite does.
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) {
    out += '-';
    return;
  }
  // Rounding may leave "-0" or "-0.0": a zero has no sign here.
  std::string_view text(buffer, static_cast<std::size_t>(length));
  // For example -0.0004 at 3 decimals prints "-0.000" and is written "0.000", while "-0.001" keeps
  // its sign.
  if (text[0] == '-' && text.find_first_not_of("-0.") == std::string_view::npos) text.remove_prefix(1);
  out.append(text);
}

void append_integer(std::string& out, std::int64_t value) {
  // 24 characters hold any int64, whose longest text, sign included, is 20.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void append_zero_filled(std::string& out, std::int64_t value, int width) {
  if (value < 0) {
    out += '-';
    value = -value;
  }
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  // The width counts digits only, with the sign in front: 7 at width 3 gives "007" and -5 gives
  // "-005"; a longer number is not cut.
  for (auto digits = result.ptr - buffer; digits < width; ++digits) out += '0';
  out.append(buffer, result.ptr);
}

void append_day_name(std::string& out, const DayKey& key) {
  out += "Day ";
  append_zero_filled(out, key.day, 3);
  out += " of year ";
  append_zero_filled(out, key.year, 2);
}

void append_day_short(std::string& out, const DayKey& key) {
  append_zero_filled(out, key.year, 2);
  out += '-';
  append_zero_filled(out, key.day, 3);
}

void append_day_anchor(std::string& out, const DayKey& key) {
  out += "day-";
  append_integer(out, key.year);
  out += '-';
  append_integer(out, key.day);
}

void append_count(std::string& out, const char* before, std::int64_t value) {
  out += before;
  append_integer(out, value);
}

}  // namespace corvane::audit
