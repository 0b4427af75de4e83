/*
 * Splits the bytes of a ByteSource into lines. next_line hands out a line straight from the
 * pending bytes when they hold a line feed. Otherwise it moves them to the block's start and
 * reads, doubling the block through the host, until a line feed arrives. copy_to_field fills a
 * fixed-length field with the line and then blanks.
 */
#include "files/line_buffer.h"

#include "files/host.h"

namespace corvane {
namespace {

// Doubles the capacity, or returns false on overflow or when the host refuses. Leaving the owner's
// first block needs a new block and a copy, while a heap block is resized.
bool grow(LineBuffer& b) {
  std::size_t larger = b.capacity * 2;
  if (larger < b.capacity) return false;
  char* moved;
  if (b.bytes == b.first) {
    moved = static_cast<char*>(host().resize(nullptr, larger));
    if (moved) std::memcpy(moved, b.bytes, b.capacity);
  } else {
    moved = static_cast<char*>(host().resize(b.bytes, larger));
  }
  if (!moved) return false;
  b.bytes = moved;
  b.capacity = larger;
  return true;
}

}  // namespace

void LineBuffer::reset(char* first_block) {
  // The first block belongs to the owner, so only a heap block is released.
  if (bytes != nullptr && bytes != first) host().release(bytes);
  first = first_block;
  bytes = first_block;
  capacity = kFirstBlock;
  next = first_block;
  end = first_block;
}

[[gnu::hot]] LineOutcome next_line(LineBuffer& b, ByteSource& source, const char** start, std::size_t* length,
                                   std::uint32_t* error) {
  const char* line = nullptr;
  std::size_t count = 0;
  if (b.end != b.next) {
    if (const char* feed = find_line_feed(b.next, b.pending_count())) {
      line = b.next;
      count = static_cast<std::size_t>(feed - line);
      b.next += count + 1;
    }
  }
  if (!line) {
    std::size_t held = b.pending_count();
    // Moving the partial line to the start keeps it in one piece. For example, 30 pending bytes in
    // an 8192-byte block leave 8162 bytes to read.
    std::memmove(b.bytes, b.next, held);
    // The pending bytes by their places in the block (`bytes` moves as it grows).
    auto pending_up_to = [&b](std::size_t from, std::size_t until) {
      b.next = b.bytes + from;
      b.end = b.bytes + until;
    };
    pending_up_to(0, held);
    for (;;) {
      if (held == b.capacity && !grow(b)) {
        pending_up_to(0, held);
        return LineOutcome::no_room;
      }
      std::size_t asked = b.capacity - held;
      long got = source.read(b.bytes + held, asked, error);
      if (got < 0) {
        pending_up_to(0, held);
        return LineOutcome::read_failed;
      }
      std::size_t arrived = static_cast<std::size_t>(got);
      std::size_t fresh = held;
      held += arrived;
      // A short read counts as the end of the file. A missing final line feed is added, and it
      // fits because arrived < asked left a free byte.
      if (arrived < asked) {
        if (held == 0) {
          pending_up_to(0, 0);
          return LineOutcome::end_of_file;
        }
        if (b.bytes[held - 1] != '\n') b.bytes[held++] = '\n';
      }
      // Only the fresh bytes are searched, since the held ones hold no line feed.
      if (const char* feed = find_line_feed(b.bytes + fresh, held - fresh)) {
        line = b.bytes;
        count = static_cast<std::size_t>(feed - b.bytes);
        pending_up_to(count + 1, held);
        break;
      }
      if (!grow(b)) {
        pending_up_to(0, held);
        return LineOutcome::no_room;
      }
    }
  }
  // Only one carriage return is dropped: "A\r\r\n" gives "A\r".
  if (count > 0 && line[count - 1] == '\r') --count;
  if (count == 1 && line[0] == '\x1a') return LineOutcome::end_of_file;
  *start = line;
  *length = count;
  return LineOutcome::line;
}

[[gnu::hot]] void copy_to_field(const char* line, std::size_t count, char* field, std::size_t length) {
  const std::size_t copied = count < length ? count : length;
  // Since copied never exceeds length, both are at least 16 here. With length 90 and copied 20,
  // blanks go at 0, 16, 32, 48, 64 and then 74, and the line's bytes go at 0 and then 4.
  if (copied >= 16) {
    // Sixteen bytes at a time, each last block ending where its part ends:
    // blanks over the whole field first, then the line's bytes over them.
    for (std::size_t at = 0; at + 16 <= length; at += 16) std::memset(field + at, ' ', 16);
    std::memset(field + length - 16, ' ', 16);
    for (std::size_t at = 0; at + 16 <= copied; at += 16) std::memcpy(field + at, line + at, 16);
    std::memcpy(field + copied - 16, line + copied - 16, 16);
  } else {
    std::memcpy(field, line, copied);
    std::memset(field + copied, ' ', length - copied);
  }
}

LineOutcome next_line_to_field(LineBuffer& b, ByteSource& source, char* field, std::size_t length,
                               std::uint32_t* error) {
  const char* line;
  std::size_t count;
  const LineOutcome outcome = next_line(b, source, &line, &count, error);
  if (outcome == LineOutcome::line) copy_to_field(line, count, field, length);
  return outcome;
}

}  // namespace corvane
