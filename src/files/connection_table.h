// The connection records behind connection.h, shared by the files that work
// on them: the table itself, the record write and the end of the run.
#ifndef CORVANE_FILES_CONNECTION_TABLE_H_
#define CORVANE_FILES_CONNECTION_TABLE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "files/host.h"
#include "files/line_buffer.h"
#include "files/run_end.h"

namespace corvane {

constexpr std::size_t kNameRoom = 256;
constexpr int kSlots = 8;

struct Connection {
  std::atomic<bool> assigned{false};
  int number = 0;
  bool connected = false;
  bool read_only = false;
  bool cut_pending = false;
  FileHandle file;
  // Held while an operation works on the connection, so the interrupt thread
  // leaves it alone.
  Guard in_use;
  LineBuffer lines;
  std::size_t name_length = 0;
  char name[kNameRoom + 1] = {};

  std::string_view resolved_name() const { return {name, name_length}; }
};

// Every slot; those with `assigned` set belong to a connection number.
extern Connection connections[kSlots];

[[gnu::hot]] inline Connection* find(int number) {
  for (Connection& c : connections)
    if (c.assigned && c.number == number) return &c;
  return nullptr;
}

// Releases the file; 0 or the host's code. The connection is not connected afterwards.
std::uint32_t release(Connection& c);

}  // namespace corvane

#endif  // CORVANE_FILES_CONNECTION_TABLE_H_
