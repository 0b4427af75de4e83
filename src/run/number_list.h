// The free-form number lists of the settings file: values separated by
// commas, blanks, tabs or line ends, with nulls, slashes and repeat counts.
#ifndef CORVANE_RUN_NUMBER_LIST_H_
#define CORVANE_RUN_NUMBER_LIST_H_

#include <cstdint>
#include <string_view>

namespace corvane {

// One read of `wanted` values (at most 2) into caller-owned settings.
struct NumberList {
  std::int32_t* targets[2] = {nullptr, nullptr};
  int wanted = 0;
  int taken = 0;  // values and nulls consumed so far
  // After an error: the refused value's place in the line (from 0) and length.
  std::size_t error_at = 0;
  std::size_t error_length = 0;
};

enum class ListStatus {
  more,              // the line is used up and values are still missing
  complete,          // the read has its values; the rest of the line is ignored
  syntax_error,      // a character that cannot start or continue a value
  conversion_error,  // a misplaced sign, or a number that does not fit 32 bits
};

// Scans one whole line for the read. Each line starts a new scan.
ListStatus scan_number_line(std::string_view line, NumberList& list);

}  // namespace corvane

#endif  // CORVANE_RUN_NUMBER_LIST_H_
