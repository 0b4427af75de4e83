// The write of one finished output line, inline for the pair loop: the
// common case, the slot of the last line ready to write.
#ifndef CORVANE_FILES_RECORD_WRITE_INL_H_
#define CORVANE_FILES_RECORD_WRITE_INL_H_

#include <cstddef>

#include "files/condition.h"
#include "files/connection_table.h"
#include "files/diagnostics.h"
#include "files/host.h"
#include "files/host_write-inl.h"

namespace corvane {

namespace record_detail {
// The slot the last line went to. Slots are never given back and no two
// share a number, so a slot whose number matches is that number's. Any slot
// will do at first: one not assigned is never ready to write.
extern constinit thread_local Connection* last_written;

// Every case: the slot to find, a refused write, the first-write cut.
void write_with_checks(int number, const char* bytes, std::size_t count);
}  // namespace record_detail

// write_record (connection.h), the same.
inline void write_record_inline(int number, const char* bytes, std::size_t count) {
  Connection* c = record_detail::last_written;
  if (c->number != number) [[unlikely]]
    return record_detail::write_with_checks(number, bytes, count);
  record_guard.lock_with(c->in_use);
  if (!c->state.ready_to_write()) [[unlikely]] {
    c->in_use.unlock();
    record_guard.unlock();
    return record_detail::write_with_checks(number, bytes, count);
  }
  const std::uint32_t error = host_write_line_inline(c->file, bytes, count);
  c->in_use.unlock();
  record_guard.unlock();
  if (error != 0) [[unlikely]] fatal(kWriteError, number, c->resolved_name(), error);
}

}  // namespace corvane

#endif  // CORVANE_FILES_RECORD_WRITE_INL_H_
