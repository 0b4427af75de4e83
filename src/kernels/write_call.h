// write(2) on POSIX: bytes written, or -errno. On x86-64 Linux it is the
// system call itself, without the C library: glibc's write() adds
// thread-cancellation bookkeeping once a process has a second thread (no
// thread here is ever cancelled), and the library's code and data are pages
// more that every line would touch. `fd` is a descriptor, widened.
#ifndef CORVANE_KERNELS_WRITE_CALL_H_
#define CORVANE_KERNELS_WRITE_CALL_H_

#include <errno.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>

namespace corvane::kernels {

inline long write_call(long fd, const char* from, std::size_t count) {
#if defined(__x86_64__) && defined(__linux__)
  long result;
  asm volatile("syscall"
               : "=a"(result)
               : "0"(static_cast<long>(SYS_write)), "D"(fd), "S"(from), "d"(count)
               : "rcx", "r11", "memory");
  return result;
#else
  const ssize_t put = ::write(static_cast<int>(fd), from, count);
  return put < 0 ? -errno : static_cast<long>(put);
#endif
}

}  // namespace corvane::kernels

#endif  // CORVANE_KERNELS_WRITE_CALL_H_
