// The names of the day files and the hourly stream files.
#ifndef CORVANE_RUN_FILE_NAMES_H_
#define CORVANE_RUN_FILE_NAMES_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace corvane {

// `value` as exactly `width` digits with leading zeros, or `width` asterisks
// when it is negative or has more digits.
void zero_filled(std::int64_t value, int width, char* out);

// A name built in place; the longest is a 100-character prefix and 11 more.
class FileName {
 public:
  void append(std::string_view text);
  std::string_view view() const { return {text_, length_}; }

 private:
  char text_[128];
  std::size_t length_ = 0;
};

// "ship" + year text + day text + ".dat".
FileName day_file_name(const char* year_text, const char* day_text);

// Prefix + year text + day text + hour text + extension (".p01" or ".p02").
FileName hourly_file_name(std::string_view prefix, const char* year_text, const char* day_text,
                          const char* hour_text, std::string_view extension);

}  // namespace corvane

#endif  // CORVANE_RUN_FILE_NAMES_H_
