/*
 * Builds day and hourly file names in a fixed 128-character FileName by appending pieces in order.
 * The year, day and hour pieces are always taken at exactly 2, 3 and 2 characters. These are the
 * fixed-width texts that zero_filled writes, with no terminating null.
 */
#include "run/file_names.h"

#include <cstring>

namespace corvane {

void zero_filled(std::int64_t value, int width, char* out) {
  std::int64_t limit = 1;
  for (int k = 0; k < width; ++k) limit *= 10;
  // limit is 10 to the power width: with width 2, the values 0 to 99 fit, while 100 or -1 give
  // "**".
  if (value < 0 || value >= limit) {
    std::memset(out, '*', static_cast<std::size_t>(width));
    return;
  }
  for (int k = width - 1; k >= 0; --k) {
    out[k] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

void FileName::append(std::string_view text) {
  std::size_t room = sizeof text_ - length_;
  std::size_t count = text.size() < room ? text.size() : room;
  std::memcpy(text_ + length_, text.data(), count);
  length_ += count;
}

FileName day_file_name(const char* year_text, const char* day_text) {
  FileName name;
  name.append("ship");
  name.append({year_text, 2});
  name.append({day_text, 3});
  name.append(".dat");
  return name;
}

FileName hourly_file_name(std::string_view prefix, const char* year_text, const char* day_text,
                          const char* hour_text, std::string_view extension) {
  FileName name;
  name.append(prefix);
  name.append({year_text, 2});
  name.append({day_text, 3});
  name.append({hour_text, 2});
  name.append(extension);
  return name;
}

}  // namespace corvane
