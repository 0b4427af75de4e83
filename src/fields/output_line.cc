#include "fields/output_line.h"

#include <algorithm>
#include <cstring>

#include "fields/fixed_output.h"
#include "files/connection.h"

namespace corvane {

OutputLine::OutputLine(int connection) : connection_(connection) {
  std::memset(buffer_, ' ', sizeof buffer_);
}

void OutputLine::put_fixed(double value, int width, int decimals) {
  if (finished_ || width <= 0) return;
  int room = kCapacity - position_;
  if (width <= room) {
    format_fixed(value, width, decimals, buffer_ + position_);
    position_ += width;
  } else {
    std::memset(buffer_ + position_, '*', static_cast<std::size_t>(room));
    position_ = kCapacity;
  }
  extent_ = std::max(extent_, position_);
}

void OutputLine::skip_positions(int n) {
  if (finished_ || n <= 0) return;
  position_ += std::min(n, kCapacity - position_);
}

void OutputLine::end_line() {
  if (finished_) return;
  finished_ = true;
  buffer_[extent_] = '\r';
  buffer_[extent_ + 1] = '\n';
  write_record(connection_, buffer_, static_cast<std::size_t>(extent_) + 2);
}

}  // namespace corvane
