// Output lines: fixed-point fields and blank positions composed from left to
// right, then written to a connection whole, ended by CR LF.
#ifndef CORVANE_FIELDS_OUTPUT_LINE_H_
#define CORVANE_FIELDS_OUTPUT_LINE_H_

#include <cstddef>
#include <cstring>
#include <string_view>

#include "fields/fixed_output.h"

namespace corvane {

class OutputLine {
 public:
  // Positions one line can hold; a field reaching past them shows asterisks
  // in the positions that are there, and nothing goes beyond.
  static constexpr int kCapacity = 128;

  // An all-blank line for `connection`: write position 0, line extent 0.
  explicit OutputLine(int connection);
  OutputLine(const OutputLine&) = delete;
  OutputLine& operator=(const OutputLine&) = delete;

  // Writes format_fixed(value, width, decimals) at the write position, which
  // moves on by `width`; the line extent follows it.
  void put_fixed(double value, int width, int decimals) {
    if (finished_ || width <= 0) return;
    const int room = kCapacity - position_;
    if (width <= room) {
      format_fixed(value, width, decimals, buffer_ + position_);
      position_ += width;
    } else {
      std::memset(buffer_ + position_, '*', static_cast<std::size_t>(room));
      position_ = kCapacity;
    }
    if (position_ > extent_) extent_ = position_;
  }

  // Moves the write position on by `n` without writing; the extent stays.
  void skip_positions(int n) {
    if (finished_ || n <= 0) return;
    position_ += n < kCapacity - position_ ? n : kCapacity - position_;
  }

  // Hands columns 0 up to the line extent, then CR LF, to the connection in
  // one write (the connection makes a pending first-write cut). The line is
  // finished afterwards: further calls do nothing.
  void end_line();

  // Columns 0 up to the line extent.
  std::string_view text() const { return {buffer_, static_cast<std::size_t>(extent_)}; }

  // The bytes end_line hands on: the text, then CR LF.
  std::string_view record() {
    buffer_[extent_] = '\r';
    buffer_[extent_ + 1] = '\n';
    return {buffer_, static_cast<std::size_t>(extent_) + 2};
  }
  int write_position() const { return position_; }

 private:
  int connection_;
  int position_ = 0;
  int extent_ = 0;
  bool finished_ = false;
  char buffer_[kCapacity + 2];  // room for the terminator behind a full line
};

// Begins a line for `connection`.
inline OutputLine begin_line(int connection) { return OutputLine(connection); }

}  // namespace corvane

#endif  // CORVANE_FIELDS_OUTPUT_LINE_H_
