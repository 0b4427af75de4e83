// The write of one finished output line, and the first-write cut behind it.
#include <mutex>

#include "files/condition.h"
#include "files/connection.h"
#include "files/connection_table.h"
#include "files/diagnostics.h"
#include "files/host.h"
#include "files/run_end.h"

namespace corvane {

[[gnu::hot]] void write_record(int number, const char* bytes, std::size_t count) {
  Connection* c = find(number);
  if (!c) fatal(kWriteError, number, std::string_view());
  std::unique_lock<Guard> whole_line(record_guard);
  c->in_use.lock();
  if (!c->connected || c->read_only) {
    c->in_use.unlock();
    whole_line.unlock();
    fatal(c->connected ? kWriteReadOnly : kWriteError, number, c->resolved_name());
  }
  std::uint32_t error = host_write_line(c->file, bytes, count);
  if (error == 0 && c->cut_pending) {
    error = host().cut_here(c->file);
    c->cut_pending = false;
  }
  c->in_use.unlock();
  whole_line.unlock();
  if (error != 0) fatal(kWriteError, number, c->resolved_name(), error);
}

}  // namespace corvane
