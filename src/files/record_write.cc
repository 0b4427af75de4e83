// The write of one finished output line, and the first-write cut behind it.
#include "files/record_write-inl.h"

#include "files/connection.h"
#include "files/run_end.h"

namespace corvane {

namespace record_detail {

constinit thread_local Connection* last_written = &connections[0];

[[gnu::noinline]] void write_with_checks(int number, const char* bytes, std::size_t count) {
  Connection* c = find(number);
  if (!c) fatal(kWriteError, number, std::string_view());
  // Remembered before the state checks, so the next write to this number takes the inline path,
  // which checks readiness again itself.
  last_written = c;
  record_guard.lock_with(c->in_use);
  // A closed slot ends the run with kWriteError, an open read-only one with kWriteReadOnly; both
  // locks are released first.
  if (!c->state.connected() || c->state.read_only()) {
    const bool connected = c->state.connected();
    c->in_use.unlock();
    record_guard.unlock();
    fatal(connected ? kWriteReadOnly : kWriteError, number, c->resolved_name());
  }
  std::uint32_t error = host_write_line(c->file, bytes, count);
  // The pending cut truncates the file at the end of this first line. cut_made clears the flag
  // even when the cut failed, so it is tried only once.
  if (error == 0 && c->state.cut_pending()) {
    error = host().cut_here(c->file);
    c->state.cut_made();
  }
  c->in_use.unlock();
  record_guard.unlock();
  if (error != 0) fatal(kWriteError, number, c->resolved_name(), error);
}

}  // namespace record_detail

void write_record(int number, const char* bytes, std::size_t count) { write_record_inline(number, bytes, count); }

}  // namespace corvane
