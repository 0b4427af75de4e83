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

// What a connection is open for, kept in one byte so that a line's write
// needs one compare: read-only and a pending cut only while connected.
class OpenState {
 public:
  bool connected() const { return (bits_ & kConnected) != 0; }
  bool read_only() const { return (bits_ & kReadOnly) != 0; }
  bool cut_pending() const { return (bits_ & kCutPending) != 0; }
  // Connected for writing with its first-write cut made: a write needs nothing else.
  bool ready_to_write() const { return bits_ == kConnected; }

  void opened(bool read_only, bool cut_pending) {
    bits_ = static_cast<std::uint8_t>(kConnected | (read_only ? kReadOnly : 0) | (cut_pending ? kCutPending : 0));
  }
  void closed() { bits_ = 0; }
  void cut_made() { bits_ = static_cast<std::uint8_t>(bits_ & ~kCutPending); }

 private:
  static constexpr std::uint8_t kConnected = 1;
  static constexpr std::uint8_t kReadOnly = 2;
  static constexpr std::uint8_t kCutPending = 4;
  std::uint8_t bits_ = 0;
};

struct Connection {
  std::atomic<bool> assigned{false};
  int number = 0;
  OpenState state;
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
