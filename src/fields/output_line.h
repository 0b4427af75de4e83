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
  // Every column below the write position has been written by a field or
  // blanked by skip_positions; nothing beyond it is ever read.
  explicit OutputLine(int connection) : connection_(connection) {}
  OutputLine(const OutputLine&) = delete;
  OutputLine& operator=(const OutputLine&) = delete;

  // Writes format_fixed(value, width, decimals) at the write position, which
  // moves on by `width`; the line extent follows it. After end_line the line
  // is gone: what is put then never reaches the connection.
  [[gnu::always_inline]] void put_fixed(double value, int width, int decimals) {
    if (width <= 0) return;
    const int at = position_;  // held across the conversion, which may call out
    const int extent = extent_;
    const int room = kCapacity - at;
    int end = kCapacity;
    if (width <= room) {
      format_fixed(value, width, decimals, buffer_ + at);
      end = at + width;
    } else {
      std::memset(buffer_ + at, '*', static_cast<std::size_t>(room));
    }
    position_ = end;
    extent_ = end > extent ? end : extent;
  }

  // Moves the write position on by `n`; the extent stays. The columns passed
  // over are blanked here rather than when the line begins, so that a line
  // costs only the columns it covers.
  [[gnu::always_inline]] void skip_positions(int n) {
    if (n <= 0) return;
    const int step = n < kCapacity - position_ ? n : kCapacity - position_;
    if (step == 1) {
      buffer_[position_] = ' ';
    } else if (step > 1) {
      std::memset(buffer_ + position_, ' ', static_cast<std::size_t>(step));
    }
    position_ += step;
  }

  // Hands columns 0 up to the line extent, then CR LF, to the connection in
  // one write (the connection makes a pending first-write cut). The line is
  // finished afterwards: a second end_line writes nothing.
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
  char buffer_[kCapacity + 2];  // room for the terminator behind a full line; see the constructor
};

// Begins a line for `connection`.
inline OutputLine begin_line(int connection) { return OutputLine(connection); }

}  // namespace corvane

#endif  // CORVANE_FIELDS_OUTPUT_LINE_H_
