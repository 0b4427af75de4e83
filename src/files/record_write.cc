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

[[gnu::hot]] Connection* writer_for(int number) {
  Connection* c = last_written;
  if (c != nullptr && c->number == number && c->assigned.load(std::memory_order_relaxed)) [[likely]]
    return c;
  c = find(number);
  if (c != nullptr) last_written = c;
  return c;
}

}  // namespace

[[gnu::hot]] void write_record(int number, const char* bytes, std::size_t count) {
  Connection* c = writer_for(number);
  if (!c) fatal(kWriteError, number, std::string_view());
  record_guard.lock_with(c->in_use);
  if (!c->connected || c->read_only) [[unlikely]] {
    c->in_use.unlock();
    record_guard.unlock();
    fatal(c->connected ? kWriteReadOnly : kWriteError, number, c->resolved_name());
  }
  std::uint32_t error = host_write_line(c->file, bytes, count);
  if (error == 0 && c->cut_pending) [[unlikely]] {
    error = host().cut_here(c->file);
    c->cut_pending = false;
  }
  c->in_use.unlock();
  record_guard.unlock();
  if (error != 0) [[unlikely]] fatal(kWriteError, number, c->resolved_name(), error);
}

}  // namespace corvane
