// The write of one finished output line, and the first-write cut behind it.
#include "files/condition.h"
#include "files/connection.h"
#include "files/connection_table.h"
#include "files/diagnostics.h"
#include "files/host.h"
#include "files/run_end.h"

namespace corvane {
namespace {

// The slot the last line went to. A slot belongs to one number while it is
// assigned and no two slots share a number, so it is found again by a look
// at that one slot.
thread_local Connection* last_written = nullptr;

// Every case: the slot to find, a refused write, the first-write cut.
[[gnu::noinline]] void write_with_checks(int number, const char* bytes, std::size_t count) {
  Connection* c = find(number);
  if (!c) fatal(kWriteError, number, std::string_view());
  last_written = c;
  record_guard.lock_with(c->in_use);
  if (!c->connected || c->read_only) {
    c->in_use.unlock();
    record_guard.unlock();
    fatal(c->connected ? kWriteReadOnly : kWriteError, number, c->resolved_name());
  }
  std::uint32_t error = host_write_line(c->file, bytes, count);
  if (error == 0 && c->cut_pending) {
    error = host().cut_here(c->file);
    c->cut_pending = false;
  }
  c->in_use.unlock();
  record_guard.unlock();
  if (error != 0) fatal(kWriteError, number, c->resolved_name(), error);
}

}  // namespace

// The common case: the slot of the last line, open for writing, cut done.
[[gnu::hot]] void write_record(int number, const char* bytes, std::size_t count) {
  Connection* c = last_written;
  if (c == nullptr || c->number != number || !c->assigned.load(std::memory_order_relaxed)) [[unlikely]]
    return write_with_checks(number, bytes, count);
  record_guard.lock_with(c->in_use);
  if (!c->connected || c->read_only || c->cut_pending) [[unlikely]] {
    c->in_use.unlock();
    record_guard.unlock();
    return write_with_checks(number, bytes, count);
  }
  const std::uint32_t error = host_write_line(c->file, bytes, count);
  c->in_use.unlock();
  record_guard.unlock();
  if (error != 0) [[unlikely]] fatal(kWriteError, number, c->resolved_name(), error);
}

}  // namespace corvane
