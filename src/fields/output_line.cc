#include "fields/output_line.h"

#include "files/connection.h"

namespace corvane {

[[gnu::hot]] void OutputLine::end_line() {
  if (finished_) return;
  finished_ = true;
  buffer_[extent_] = '\r';
  buffer_[extent_ + 1] = '\n';
  write_record(connection_, buffer_, static_cast<std::size_t>(extent_) + 2);
}

}  // namespace corvane
