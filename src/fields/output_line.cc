/*
 * Ends a line by writing its text and CR LF to the connection in one call, and only once.
 */
#include "fields/output_line.h"

#include "files/connection.h"

namespace corvane {

[[gnu::hot]] void OutputLine::end_line() {
  if (finished_) return;
  finished_ = true;
  const std::string_view bytes = record();
  write_record(connection_, bytes.data(), bytes.size());
}

}  // namespace corvane
