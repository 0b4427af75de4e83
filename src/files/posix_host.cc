#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "files/host.h"

namespace corvane {
namespace {

// write(2): bytes written, or -errno. On x86-64 Linux it is the system call
// itself, without the C library: glibc's write() adds thread-cancellation
// bookkeeping once a process has a second thread (no thread here is ever
// cancelled), and the library's code and data are pages more that every line
// would touch.
[[gnu::always_inline]] inline long write_call(int fd, const char* from, std::size_t count) {
#if defined(__x86_64__) && defined(__linux__)
  long result;
  asm volatile("syscall"
               : "=a"(result)
               : "0"(static_cast<long>(SYS_write)), "D"(static_cast<long>(fd)), "S"(from), "d"(count)
               : "rcx", "r11", "memory");
  return result;
#else
  const ssize_t put = ::write(fd, from, count);
  return put < 0 ? -errno : static_cast<long>(put);
#endif
}

class PosixHost final : public Host {
 public:
  int open(const char* path, int flags, unsigned mode) override {
    int fd;
    do {
      fd = ::open(path, flags, static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? -errno : fd;
  }

  int close(int fd) override {
    // On Linux the descriptor is gone even when close reports EINTR.
    if (::close(fd) != 0 && errno != EINTR) return errno;
    return 0;
  }

  long read(int fd, char* into, std::size_t count) override {
    ssize_t got;
    do {
      got = ::read(fd, into, count);
    } while (got < 0 && errno == EINTR);
    return got < 0 ? -errno : static_cast<long>(got);
  }

  // One write(2) a line. A short write (a disk filling up part-way through
  // the line) is a failed write and is not continued; its torn bytes are taken
  // back when they only lengthened the file, so the file keeps whole lines.
  long write(int fd, const char* from, std::size_t count) override {
    long put;
    do {
      put = write_call(fd, from, count);
    } while (put == -EINTR);
    if (put > 0 && static_cast<std::size_t>(put) < count) take_back(fd, static_cast<std::size_t>(put));
    return put;
  }

  int cut_here(int fd) override {
    off_t here = ::lseek(fd, 0, SEEK_CUR);
    if (here < 0) return errno;
    if (::ftruncate(fd, here) != 0) return errno;
    return 0;
  }

  int identify(int fd, FileIdentity* identity) override {
    struct stat st;
    if (::fstat(fd, &st) != 0) return errno;
    *identity = {st.st_dev, st.st_ino, S_ISREG(st.st_mode)};
    return 0;
  }

  int identify_path(const char* path, FileIdentity* identity) override {
    struct stat st;
    if (::stat(path, &st) != 0) return errno;
    *identity = {st.st_dev, st.st_ino, S_ISREG(st.st_mode)};
    return 0;
  }

  int lock(int fd, bool exclusive) override {
    struct flock whole = {};
    whole.l_type = static_cast<short>(exclusive ? F_WRLCK : F_RDLCK);
    whole.l_whence = SEEK_SET;
    whole.l_start = 0;
    whole.l_len = 0;
    if (::fcntl(fd, F_OFD_SETLK, &whole) != 0) return errno;
    return 0;
  }

  bool current_directory(char* into, std::size_t size) override {
    return ::getcwd(into, size) != nullptr;
  }

  void* resize(void* block, std::size_t size) override { return std::realloc(block, size); }
  void release(void* block) override { std::free(block); }

 private:
  static void take_back(int fd, std::size_t count);
};

// Removes the last `count` bytes written when they are the end of a regular file.
void PosixHost::take_back(int fd, std::size_t count) {
  off_t here = ::lseek(fd, 0, SEEK_CUR);
  struct stat st;
  if (here < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != here) return;
  off_t start = here - static_cast<off_t>(count);
  if (::ftruncate(fd, start) == 0) ::lseek(fd, start, SEEK_SET);
}

PosixHost posix_host;
Host* current = &posix_host;

}  // namespace

Host& host() { return *current; }

[[gnu::hot]] long host_write(int fd, const char* from, std::size_t count) {
  return current == &posix_host ? posix_host.write(fd, from, count) : current->write(fd, from, count);
}

Host* set_host(Host* replacement) {
  Host* previous = current;
  current = replacement ? replacement : &posix_host;
  return previous;
}

}  // namespace corvane
