// The bytes read from one file and not yet handed out as lines, and the
// rules by which lines come out of them. Works on any byte source, so the
// rules can be tested on bytes in memory.
#ifndef CORVANE_FILES_LINE_BUFFER_H_
#define CORVANE_FILES_LINE_BUFFER_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace corvane {

constexpr std::size_t kFirstBlock = 8192;

// Where a line buffer's bytes come from: one block read at a time.
class ByteSource {
 public:
  // Bytes read (0 at the end), or -1 with the host's code in *error.
  virtual long read(char* into, std::size_t count, std::uint32_t* error) = 0;

 protected:
  ~ByteSource() = default;
};

// The bytes live in a first block the owner gives (kFirstBlock bytes), then
// in a heap block from the host, doubled whenever a line does not fit. The
// pending bytes, read and not yet handed out, are those from `next` to `end`.
struct LineBuffer {
  char* bytes = nullptr;
  char* first = nullptr;
  std::size_t capacity = kFirstBlock;
  char* next = nullptr;
  char* end = nullptr;

  std::size_t pending_count() const { return static_cast<std::size_t>(end - next); }

  // Empties the buffer and goes back to the first block.
  void reset(char* first_block);
};

enum class LineOutcome { line, end_of_file, read_failed, no_room };

// The first line feed of `count` bytes at `from`, or null. Looks at no byte
// outside them.
inline const char* find_line_feed(const char* from, std::size_t count) {
  return static_cast<const char*>(std::memchr(from, '\n', count));
}

// The next line without its terminator: a line feed ends it, one carriage
// return before the line feed is dropped, a line of only Ctrl-Z is the end
// of the file. Blocks are read from `source` only when the pending bytes
// hold no line feed; a short read that does not end with a line feed gets one.
LineOutcome next_line(LineBuffer& buffer, ByteSource& source, const char** start, std::size_t* length,
                      std::uint32_t* error);

// Fills `field` (exactly `length` bytes) with the line's first `length`
// bytes, then blanks.
void copy_to_field(const char* line, std::size_t count, char* field, std::size_t length);

// next_line, then copy_to_field into `field` (exactly `length` bytes).
LineOutcome next_line_to_field(LineBuffer& buffer, ByteSource& source, char* field, std::size_t length,
                               std::uint32_t* error);

}  // namespace corvane

#endif  // CORVANE_FILES_LINE_BUFFER_H_
