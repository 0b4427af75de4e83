// The write of one finished output line, and the first-write cut behind it.
#include "files/condition.h"
#include "files/connection.h"
#include "files/connection_table.h"
#include "files/diagnostics.h"
#include "files/host.h"
#include "files/run_end.h"

namespace corvane {
namespace {

// The slot the last line went to. Slots are never given back and no two
// share a number, so a slot whose number matches is that number's. Any slot
// will do at first: one not assigned is never ready to write.
thread_local Connection* last_written = &connections[0];

// Every case: the slot to find, a refused write, the first-write cut.
[[gnu::noinline]] void write_with_checks(int number, const char* bytes, std::size_t count) {
  Connection* c = find(number);
  if (!c) fatal(kWriteError, number, std::string_view());
  last_written = c;
  record_guard.lock_with(c->in_use);
  if (!c->state.connected() || c->state.read_only()) {
    const bool connected = c->state.connected();
    c->in_use.unlock();
    record_guard.unlock();
    fatal(connected ? kWriteReadOnly : kWriteError, number, c->resolved_name());
  }
  std::uint32_t error = host_write_line(c->file, bytes, count);
  if (error == 0 && c->state.cut_pending()) {
    error = host().cut_here(c->file);
    c->state.cut_made();
  }
  c->in_use.unlock();
  record_guard.unlock();
  if (error != 0) fatal(kWriteError, number, c->resolved_name(), error);
}

}  // namespace

// The common case: the slot of the last line, ready to write. Inlined into
// the pair loop when the program is linked with link-time optimisation;
// without it an ordinary call, which GCC would warn about.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
[[gnu::hot, gnu::always_inline]] void write_record(int number, const char* bytes, std::size_t count) {
  Connection* c = last_written;
  if (c->number != number) [[unlikely]]
    return write_with_checks(number, bytes, count);
  record_guard.lock_with(c->in_use);
  if (!c->state.ready_to_write()) [[unlikely]] {
    c->in_use.unlock();
    record_guard.unlock();
    return write_with_checks(number, bytes, count);
  }
  const std::uint32_t error = host_write_line(c->file, bytes, count);
  c->in_use.unlock();
  record_guard.unlock();
  if (error != 0) [[unlikely]] fatal(kWriteError, number, c->resolved_name(), error);
}
#pragma GCC diagnostic pop

}  // namespace corvane
