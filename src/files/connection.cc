#include "files/connection.h"

#include <fcntl.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/membarrier.h>
#include <sys/syscall.h>
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <bit>
#include <cerrno>
#include <cstring>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "files/condition.h"
#include "files/diagnostics.h"
#include "files/host.h"

namespace corvane {
namespace {

constexpr std::size_t kFirstBlock = 8192;
constexpr std::size_t kNameRoom = 256;
constexpr int kSlots = 8;

// Set, once, by the thread that ends the run, before it looks at any flag.
std::atomic<bool> end_requested{false};
thread_local bool ending_here = false;
// Whether the ending thread makes every other thread pass a memory barrier
// (a process-wide barrier from the system): then the main thread's side of a
// flag needs none of its own. Decided before a second thread exists.
bool barrier_on_request = false;

// A flag with a mutex's lock, try_lock and unlock. The main thread takes it
// around every line, without a locked instruction when it can: it marks the
// flag held and then looks whether the end of the run has begun. The thread
// that ends the run first announces that, then takes the flags with
// try_lock. So either it sees the flag held and leaves that connection
// alone, or the main thread sees the announcement and gives way for good.
class Flag {
 public:
  void lock() {
    held_.store(true, std::memory_order_relaxed);
    if (barrier_on_request) {
      std::atomic_signal_fence(std::memory_order_seq_cst);
    } else {
      std::atomic_thread_fence(std::memory_order_seq_cst);
    }
    if (end_requested.load(std::memory_order_relaxed) && !ending_here) {
      // Another thread ends the process; this one never goes on.
      held_.store(false, std::memory_order_release);
      for (;;) ::pause();
    }
    std::atomic_thread_fence(std::memory_order_acquire);
  }
  bool try_lock() { return !held_.exchange(true, std::memory_order_acq_rel); }
  void unlock() { held_.store(false, std::memory_order_release); }
  // Tries until `wait` has passed.
  bool try_lock_for(std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    while (!try_lock()) {
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

 private:
  std::atomic<bool> held_{false};
};

struct Connection {
  std::atomic<bool> assigned{false};
  int number = 0;
  bool connected = false;
  char name[kNameRoom + 1] = {};
  std::size_t name_length = 0;
  int fd = -1;
  bool read_only = false;
  bool cut_pending = false;
  // Held while an operation works on the connection, so the interrupt thread
  // leaves it alone.
  Flag in_use;
  // Line buffer: the slot's first block, a heap block once a line outgrows it.
  char* bytes = nullptr;
  std::size_t capacity = kFirstBlock;
  std::size_t pending_start = 0;
  std::size_t pending_count = 0;

  std::string_view resolved_name() const { return {name, name_length}; }
};

Connection connections[kSlots];
// The slots' first line blocks, kept apart so that the connections themselves
// share a page: every line looks at them.
char first_blocks[kSlots][kFirstBlock];

char* first_block(const Connection& c) { return first_blocks[&c - connections]; }
std::mutex table_guard;
// Held from the write of a line to the end of its first-write cut, so that an
// interrupt ends the run before both or after both, never between them.
Flag record_guard;

[[gnu::hot]] Connection* find(int number) {
  for (Connection& c : connections)
    if (c.assigned && c.number == number) return &c;
  return nullptr;
}

Connection& slot_for(int number) {
  std::lock_guard<std::mutex> hold(table_guard);
  if (Connection* c = find(number)) return *c;
  for (Connection& c : connections) {
    if (!c.assigned) {
      c.assigned = true;
      c.number = number;
      return c;
    }
  }
  show_diagnostic(kNoMemory);
  exit_process(kNoMemory);
}

void reset_buffer(Connection& c) {
  if (c.bytes != nullptr && c.bytes != first_block(c)) host().release(c.bytes);
  c.bytes = first_block(c);
  c.capacity = kFirstBlock;
  c.pending_start = 0;
  c.pending_count = 0;
}

// Releases the file; 0 or the host's error code. The connection is not connected afterwards.
int release(Connection& c) {
  int error = host().close(c.fd);
  c.fd = -1;
  c.connected = false;
  c.read_only = false;
  c.cut_pending = false;
  reset_buffer(c);
  return error;
}

bool is_blank(char ch) { return ch == ' '; }

// Trims the name and makes it absolute against the current directory.
void resolve(std::string_view name, Connection& c) {
  if (name.size() > kNameRoom) name = name.substr(0, kNameRoom);
  while (!name.empty() && is_blank(name.front())) name.remove_prefix(1);
  while (!name.empty() && (is_blank(name.back()) || name.back() == '\0')) name.remove_suffix(1);

  if (!name.empty() && name.front() != '/') {
    char directory[kNameRoom + 1];
    if (host().current_directory(directory, sizeof directory)) {
      std::size_t head = std::strlen(directory);
      if (head + 1 + name.size() <= kNameRoom - 1) {
        std::memcpy(c.name, directory, head);
        c.name[head] = '/';
        std::memcpy(c.name + head + 1, name.data(), name.size());
        c.name_length = head + 1 + name.size();
        c.name[c.name_length] = '\0';
        return;
      }
    }
  }
  std::memcpy(c.name, name.data(), name.size());
  c.name_length = name.size();
  c.name[c.name_length] = '\0';
}

bool holds_nul(const Connection& c) { return std::memchr(c.name, '\0', c.name_length) != nullptr; }

// Maps a refused open onto its condition; `keep` tells whether the host's code is shown.
Condition open_condition(int error, bool* keep) {
  *keep = false;
  switch (error) {
    case ENOENT:
    case ENOTDIR: return kFileNotFound;
    case EMFILE:
    case ENFILE: return kOpenFailure;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return kPermissionDenied;
    case ENODEV:
    case ENXIO: return kNoSuchDevice;
    case ENAMETOOLONG:
    case ELOOP: return kBadFileName;
    default: *keep = true; return kOpenFailure;
  }
}

bool wants_read_only_retry(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// Reports a failed open: returned with recovery, fatal without.
int refuse(Connection& c, Condition condition, int error, Recovery recovery) {
  if (recovery == Recovery::returned) {
    c.in_use.unlock();
    return condition;
  }
  char name[kNameRoom + 1];
  std::size_t length = c.name_length;
  std::memcpy(name, c.name, length);
  c.in_use.unlock();
  fatal(condition, c.number, std::string_view(name, length), error);
}

int fresh_open(Connection& c, OpenStatus status, Recovery recovery) {
  if (holds_nul(c)) return refuse(c, kBadFileName, 0, recovery);
  int create = status == OpenStatus::unknown ? O_CREAT : 0;
  int fd = host().open(c.name, O_RDWR | O_CLOEXEC | create, 0666);
  bool read_only = false;
  if (fd < 0 && wants_read_only_retry(-fd)) {
    fd = host().open(c.name, O_RDONLY | O_CLOEXEC | create, 0666);
    read_only = fd >= 0;
  }
  if (fd < 0) {
    bool keep;
    Condition condition = open_condition(-fd, &keep);
    return refuse(c, condition, keep ? -fd : 0, recovery);
  }
  // Other writers stay out while the file is connected; a held lock is a file in use.
  int lock_error = host().lock(fd, !read_only);
  if (lock_error == EAGAIN || lock_error == EACCES) {
    host().close(fd);
    return refuse(c, kOpenFailure, lock_error, recovery);
  }
  FileIdentity identity;
  bool regular = host().identify(fd, &identity) == 0 && identity.regular;
  c.fd = fd;
  c.connected = true;
  c.read_only = read_only;
  c.cut_pending = regular;
  reset_buffer(c);
  c.in_use.unlock();
  return 0;
}

bool same_file(Connection& c) {
  FileIdentity named, connected;
  if (holds_nul(c)) return false;
  if (host().identify_path(c.name, &named) != 0) return false;
  if (host().identify(c.fd, &connected) != 0) return false;
  return named.device == connected.device && named.inode == connected.inode;
}

enum class Outcome { line, end_of_file, read_failed, no_room };

// The first line feed of `count` bytes at `from`, or null. Looks at no byte
// outside them.
[[gnu::hot]] const char* find_line_feed(const char* from, std::size_t count) {
#if defined(__SSE2__)
  // Sixteen bytes at a time, the last block ending with the bytes.
  if (count >= 16) {
    const __m128i feeds = _mm_set1_epi8('\n');
    auto hits = [&](std::size_t at) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
      return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, feeds)));
    };
    std::size_t at = 0;
    for (; at + 16 <= count; at += 16) {
      if (unsigned found = hits(at)) return from + at + std::countr_zero(found);
    }
    if (at == count) return nullptr;
    // Bits for bytes already looked at are dropped.
    if (unsigned found = hits(count - 16) >> (at + 16 - count)) return from + at + std::countr_zero(found);
    return nullptr;
  }
#endif
  return static_cast<const char*>(std::memchr(from, '\n', count));
}

bool grow(Connection& c) {
  std::size_t larger = c.capacity * 2;
  if (larger < c.capacity) return false;
  char* moved;
  if (c.bytes == first_block(c)) {
    moved = static_cast<char*>(host().resize(nullptr, larger));
    if (moved) std::memcpy(moved, c.bytes, c.capacity);
  } else {
    moved = static_cast<char*>(host().resize(c.bytes, larger));
  }
  if (!moved) return false;
  c.bytes = moved;
  c.capacity = larger;
  return true;
}

// Finds the next line in the buffer, reading blocks from the file as needed.
[[gnu::hot]] Outcome next_line(Connection& c, const char** start, std::size_t* length, int* error) {
  const char* line = nullptr;
  std::size_t count = 0;
  if (c.pending_count > 0) {
    char* from = c.bytes + c.pending_start;
    if (const char* feed = find_line_feed(from, c.pending_count)) {
      line = from;
      count = static_cast<std::size_t>(feed - from);
      c.pending_start += count + 1;
      c.pending_count -= count + 1;
    }
  }
  if (!line) {
    std::memmove(c.bytes, c.bytes + c.pending_start, c.pending_count);
    c.pending_start = 0;
    std::size_t held = c.pending_count;
    for (;;) {
      if (held == c.capacity && !grow(c)) return Outcome::no_room;
      std::size_t asked = c.capacity - held;
      long got = host().read(c.fd, c.bytes + held, asked);
      if (got < 0) {
        *error = static_cast<int>(-got);
        c.pending_count = held;
        return Outcome::read_failed;
      }
      std::size_t arrived = static_cast<std::size_t>(got);
      std::size_t fresh = held;
      held += arrived;
      if (arrived < asked) {
        if (held == 0) {
          c.pending_count = 0;
          return Outcome::end_of_file;
        }
        if (c.bytes[held - 1] != '\n') c.bytes[held++] = '\n';
      }
      if (const char* feed = find_line_feed(c.bytes + fresh, held - fresh)) {
        line = c.bytes;
        count = static_cast<std::size_t>(feed - c.bytes);
        c.pending_start = count + 1;
        c.pending_count = held - count - 1;
        break;
      }
      if (!grow(c)) {
        c.pending_count = held;
        return Outcome::no_room;
      }
    }
  }
  if (count > 0 && line[count - 1] == '\r') --count;
  if (count == 1 && line[0] == '\x1a') return Outcome::end_of_file;
  *start = line;
  *length = count;
  return Outcome::line;
}

// Reads one line; failures other than a recovered end of file end the run.
[[gnu::hot]] bool read_line(int number, const char** start, std::size_t* length, Recovery recovery) {
  Connection* c = find(number);
  if (!c) fatal(kReadError, number, std::string_view());
  // Connected is looked at only while the connection is held: the interrupt
  // thread may have closed it, and then holds it until the process ends.
  c->in_use.lock();
  if (!c->connected) {
    c->in_use.unlock();
    fatal(kReadError, number, c->resolved_name());
  }
  int error = 0;
  Outcome outcome = next_line(*c, start, length, &error);
  c->in_use.unlock();
  switch (outcome) {
    case Outcome::line: return true;
    case Outcome::end_of_file:
      if (recovery == Recovery::returned) return false;
      fatal(kEndOfFileDuringRead, number, c->resolved_name());
    case Outcome::read_failed: fatal(kReadError, number, c->resolved_name(), error);
    case Outcome::no_room: fatal(kRecordTooLong, number, c->resolved_name());
  }
  return false;
}

}  // namespace

int open_connection(int number, std::string_view name, OpenStatus status, Recovery recovery) {
  Connection& c = slot_for(number);
  c.in_use.lock();
  if (c.connected) {
    char old_name[kNameRoom + 1];
    std::size_t old_length = c.name_length;
    std::memcpy(old_name, c.name, old_length);
    resolve(name, c);
    if (same_file(c)) {
      // The same file under another name: keep the connection and its position.
      std::memcpy(c.name, old_name, old_length);
      c.name_length = old_length;
      c.name[old_length] = '\0';
      c.in_use.unlock();
      return 0;
    }
    int error = release(c);
    if (error != 0) {
      if (recovery == Recovery::returned) {
        c.in_use.unlock();
        return kCloseError;
      }
      c.in_use.unlock();
      fatal(kCloseError, number, std::string_view(old_name, old_length), error);
    }
  } else {
    resolve(name, c);
  }
  return fresh_open(c, status, recovery);
}

int open_connection(int number, std::string_view name, std::string_view status_word, Recovery recovery) {
  while (!status_word.empty() && status_word.back() == ' ') status_word.remove_suffix(1);
  auto matches = [&](std::string_view word) {
    if (status_word.size() != word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      char ch = status_word[i];
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
      if (ch != word[i]) return false;
    }
    return true;
  };
  OpenStatus status = matches("old") ? OpenStatus::old : OpenStatus::unknown;
  return open_connection(number, name, status, recovery);
}

void close_connection(int number) {
  Connection* c = find(number);
  if (!c) return;
  c->in_use.lock();
  if (!c->connected) {
    c->in_use.unlock();
    return;
  }
  int error = release(*c);
  c->in_use.unlock();
  if (error != 0) fatal(kCloseError, number, c->resolved_name(), error);
}

namespace {

void close_every(bool keep_held) {
  for (Connection& c : connections) {
    if (!c.assigned) continue;
    // A connection in use by the other thread is left as it is.
    if (!c.in_use.try_lock()) continue;
    int error = c.connected ? release(c) : 0;
    if (!keep_held || error != 0) c.in_use.unlock();
    // A close that fails while the run ends shows no host line.
    if (error != 0) show_diagnostic(kCloseError, c.number, c.resolved_name());
  }
}

// Makes every thread of the process pass a full memory barrier; false when
// the system cannot.
bool process_wide_barrier() {
#if defined(__linux__) && defined(SYS_membarrier)
  return ::syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0;
#else
  return false;
#endif
}

}  // namespace

void close_all() { close_every(false); }

void prepare_for_second_thread() {
#if defined(__linux__) && defined(SYS_membarrier)
  barrier_on_request = ::syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
#endif
}

void close_all_for_exit() {
  // The announcement comes first, and reaches the main thread before any
  // flag is looked at.
  ending_here = true;
  end_requested.store(true, std::memory_order_seq_cst);
  if (!barrier_on_request || !process_wide_barrier()) std::atomic_thread_fence(std::memory_order_seq_cst);
  // A line being written is finished, cut included, and no other starts; a
  // write that hangs holds the end up for two seconds at most.
  (void)record_guard.try_lock_for(std::chrono::seconds(2));
  close_every(true);
}

[[gnu::hot]] ReadResult read_text_line(int number, char* field, std::size_t length, Recovery recovery) {
  const char* line;
  std::size_t count;
  if (!read_line(number, &line, &count, recovery)) return ReadResult::end_of_file;
  const std::size_t copied = count < length ? count : length;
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
  return ReadResult::line;
}

std::string_view read_whole_line(int number) {
  std::string_view line;
  read_whole_line(number, &line, Recovery::none);
  return line;
}

ReadResult read_whole_line(int number, std::string_view* line, Recovery recovery) {
  const char* start;
  std::size_t count;
  if (!read_line(number, &start, &count, recovery)) return ReadResult::end_of_file;
  *line = {start, count};
  return ReadResult::line;
}

[[gnu::hot]] void write_record(int number, const char* bytes, std::size_t count) {
  Connection* c = find(number);
  if (!c) fatal(kWriteError, number, std::string_view());
  std::unique_lock<Flag> whole_line(record_guard);
  c->in_use.lock();
  if (!c->connected || c->read_only) {
    c->in_use.unlock();
    whole_line.unlock();
    fatal(c->connected ? kWriteReadOnly : kWriteError, number, c->resolved_name());
  }
  long put = host_write(c->fd, bytes, count);
  int error = 0;
  bool failed = put < 0 || static_cast<std::size_t>(put) != count;
  if (put < 0) error = static_cast<int>(-put);
  if (!failed && c->cut_pending) {
    error = host().cut_here(c->fd);
    failed = error != 0;
    c->cut_pending = false;
  }
  c->in_use.unlock();
  whole_line.unlock();
  if (failed) fatal(kWriteError, number, c->resolved_name(), error);
}

std::string_view connection_name(int number) {
  Connection* c = find(number);
  return c ? c->resolved_name() : std::string_view();
}

bool is_connected(int number) {
  Connection* c = find(number);
  return c && c->connected;
}

}  // namespace corvane
