// The host on POSIX systems: descriptors as handles, errno codes as the
// host's codes, an open-file-description lock as the sharing rule.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "files/condition.h"
#include "files/host.h"
#include "files/host_write-inl.h"
#include "files/posix_host.h"
#include "kernels/write_call.h"

namespace corvane {
namespace {

using kernels::write_call;

int fd_of(FileHandle file) { return static_cast<int>(file.value); }

// Maps a refused open onto its condition; `keep` tells whether the code is shown.
int open_condition(int error, bool* keep) {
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

bool is_regular(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

bool is_directory(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

OpenAnswer refused(int error) {
  OpenAnswer answer;
  bool keep;
  answer.condition = open_condition(error, &keep);
  answer.host_error = keep ? static_cast<std::uint32_t>(error) : 0;
  return answer;
}

OpenAnswer in_use_elsewhere(int fd, int error) {
  ::close(fd);
  OpenAnswer answer;
  answer.condition = kOpenFailure;
  answer.host_error = static_cast<std::uint32_t>(error);
  return answer;
}

struct flock whole_file(short type) {
  struct flock whole = {};
  whole.l_type = type;
  whole.l_whence = SEEK_SET;
  whole.l_start = 0;
  whole.l_len = 0;
  return whole;
}

// Removes the last `count` bytes written when they are the end of a regular file.
void take_back(int fd, std::size_t count) {
  off_t here = ::lseek(fd, 0, SEEK_CUR);
  struct stat st;
  if (here < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != here) return;
  off_t start = here - static_cast<off_t>(count);
  if (::ftruncate(fd, start) == 0) ::lseek(fd, start, SEEK_SET);
}

// Of a file opened with O_NONBLOCK, the descriptor to read it by, blocking
// again. A FIFO is read only from its writers, so that the reader is not a
// writer of its own: it reads what they write up to their close, and meets the
// end at once when nobody has it open for writing.
int reading_end(int fd, const char* name, posix::OpenCall call, bool* read_only) {
  struct stat st;
  if (!*read_only && ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) {
    ::close(fd);
    fd = call(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fd;
    *read_only = true;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

long system_write(int fd, const char* from, std::size_t count) { return write_call(fd, from, count); }

int system_open(const char* path, int flags) {
  int fd;
  do {
    fd = ::open(path, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? -errno : fd;
}

class PosixHost final : public Host {
 public:
  OpenAnswer open(const char* name, OpenStatus status, OpenIntent intent) override {
    return posix::open_file(name, status, intent, system_open);
  }

  long read(FileHandle file, char* into, std::size_t count, std::uint32_t* error) override {
    ssize_t got;
    do {
      got = ::read(fd_of(file), into, count);
    } while (got < 0 && errno == EINTR);
    if (got >= 0) return static_cast<long>(got);
    *error = static_cast<std::uint32_t>(errno);
    return -1;
  }

  [[gnu::hot]] std::uint32_t write_line(FileHandle file, const char* bytes, std::size_t count) override {
    const long put = write_call(file.value, bytes, count);
    if (put == static_cast<long>(count)) [[likely]] return 0;
    return posix::finish_line(fd_of(file), bytes, count, put, system_write);
  }

  std::uint32_t cut_here(FileHandle file) override {
    off_t here = ::lseek(fd_of(file), 0, SEEK_CUR);
    if (here < 0) return static_cast<std::uint32_t>(errno);
    if (::ftruncate(fd_of(file), here) != 0) return static_cast<std::uint32_t>(errno);
    return 0;
  }

  std::uint32_t close(FileHandle file) override {
    // On Linux the descriptor is gone even when close reports EINTR.
    if (::close(fd_of(file)) != 0 && errno != EINTR) return static_cast<std::uint32_t>(errno);
    return 0;
  }

  bool same_file(FileHandle file, const char* name) override {
    struct stat named, open;
    if (::stat(name, &named) != 0 || ::fstat(fd_of(file), &open) != 0) return false;
    return named.st_dev == open.st_dev && named.st_ino == open.st_ino;
  }

  // A name that starts with '/' is absolute already; others are joined to the
  // current directory with one '/'. Nothing is collapsed.
  std::size_t absolute_name(std::string_view name, char* into, std::size_t room) override {
    std::size_t head = 0;
    if (name.empty()) return 0;
    if (name.front() != '/') {
      if (::getcwd(into, room) == nullptr) return 0;
      head = std::strlen(into);
      if (head + 1 >= room) return 0;
      into[head++] = '/';
    }
    if (head + name.size() + 1 > room) return 0;
    std::memcpy(into + head, name.data(), name.size());
    into[head + name.size()] = '\0';
    return head + name.size();
  }

  std::size_t error_text(std::uint32_t code, char* into, std::size_t room) override {
    const char* text = std::strerror(static_cast<int>(code));
    std::size_t length = std::strlen(text);
    if (length >= room) length = room - 1;
    std::memcpy(into, text, length);
    into[length] = '\0';
    return length;
  }

  void write_standard_error(const char* bytes, std::size_t count) override {
    while (count > 0) {
      ssize_t put = ::write(STDERR_FILENO, bytes, count);
      if (put < 0) {
        if (errno == EINTR) continue;
        return;
      }
      bytes += put;
      count -= static_cast<std::size_t>(put);
    }
  }

  // The exit status is 8 bits wide: a condition's number in them; an
  // interrupt's status is 128 + the number of the signal that stands for it.
  [[noreturn]] void end_process(Ending ending) override {
    switch (ending.kind) {
      case Ending::normal: ::_exit(0);
      case Ending::condition: ::_exit(ending.number & 0xFF);
      case Ending::event: {
        static const int signals[] = {SIGINT, SIGQUIT, SIGHUP};
        ::_exit(128 + signals[ending.number >= 0 && ending.number < 3 ? ending.number : 0]);
      }
    }
    ::_exit(0);
  }

  [[noreturn]] void wait_forever() override {
    for (;;) ::pause();
  }

  void* resize(void* block, std::size_t size) override { return std::realloc(block, size); }
  void release(void* block) override { std::free(block); }
};

PosixHost posix_host;
Host* current = &posix_host;

}  // namespace

namespace posix {

OpenAnswer open_file(const char* name, OpenStatus status, OpenIntent intent, OpenCall call) {
  OpenAnswer answer;
  if (intent == OpenIntent::inspect) {
    bool reads_only = true;
    int fd = call(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) fd = reading_end(fd, name, call, &reads_only);
    if (fd < 0) return refused(-fd);
    // Reading opens a directory; a `use` open, which writes, is refused one.
    if (is_directory(fd)) {
      ::close(fd);
      return refused(EISDIR);
    }
    // A `use` open takes a write lock, or a read lock when only reading is
    // granted; whoever holds a lock that conflicts with it would refuse it.
    const bool writable = ::faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) == 0;
    struct flock probe = whole_file(writable ? F_WRLCK : F_RDLCK);
    if (::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) return in_use_elsewhere(fd, EAGAIN);
    answer.handle.value = fd;
    answer.read_only = true;
    answer.on_disk = is_regular(fd);
    return answer;
  }
  const int create = status == OpenStatus::unknown ? O_CREAT : 0;
  // A file that must exist is one that is read: a FIFO without a writer must
  // not hold up its open.
  const int no_wait = status == OpenStatus::old ? O_NONBLOCK : 0;
  int fd = call(name, O_RDWR | O_CLOEXEC | create | no_wait);
  if (fd < 0 && wants_read_only_retry(-fd)) {
    fd = call(name, O_RDONLY | O_CLOEXEC | create | no_wait);
    answer.read_only = fd >= 0;
  }
  if (fd >= 0 && no_wait) fd = reading_end(fd, name, call, &answer.read_only);
  if (fd < 0) return refused(-fd);
  // Other writers stay out while the file is open; a held lock is a file in use.
  struct flock lock = whole_file(answer.read_only ? F_RDLCK : F_WRLCK);
  if (::fcntl(fd, F_OFD_SETLK, &lock) != 0 && (errno == EAGAIN || errno == EACCES)) return in_use_elsewhere(fd, errno);
  answer.handle.value = fd;
  answer.on_disk = is_regular(fd);
  return answer;
}

[[gnu::cold]] std::uint32_t finish_line(int fd, const char* bytes, std::size_t count, long put, WriteCall call) {
  std::size_t done = 0;
  for (;;) {
    if (put == -EINTR) {
      put = call(fd, bytes + done, count - done);
      continue;
    }
    if (put <= 0) {
      if (done > 0) take_back(fd, done);
      // A write that takes nothing and names no reason is an I/O error.
      return put < 0 ? static_cast<std::uint32_t>(-put) : EIO;
    }
    done += static_cast<std::size_t>(put);
    if (done == count) return 0;
    put = call(fd, bytes + done, count - done);
  }
}

}  // namespace posix

Host& host() { return *current; }

Host* set_host(Host* replacement) {
  Host* previous = current;
  current = replacement ? replacement : &posix_host;
  host_detail::posix_host_in_use = current == &posix_host;
  return previous;
}

namespace host_detail {
constinit bool posix_host_in_use = true;

std::uint32_t finish_posix_line(FileHandle file, const char* bytes, std::size_t count, long put) {
  return posix::finish_line(fd_of(file), bytes, count, put, system_write);
}
}  // namespace host_detail

[[gnu::hot]] std::uint32_t host_write_line(FileHandle file, const char* bytes, std::size_t count) {
  return current == &posix_host ? posix_host.write_line(file, bytes, count) : current->write_line(file, bytes, count);
}

}  // namespace corvane
