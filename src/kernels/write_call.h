// write(2) on POSIX: bytes written, or -errno. On x86-64 and aarch64 Linux
// it is the system call itself, without the C library: glibc's write() adds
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
#elif defined(__aarch64__) && defined(__linux__)
  register long x0 asm("x0") = fd;
  register const char* x1 asm("x1") = from;
  register std::size_t x2 asm("x2") = count;
  register long x8 asm("x8") = SYS_write;
  asm volatile("svc #0" : "+r"(x0) : "r"(x1), "r"(x2), "r"(x8) : "memory");
  return x0;
#else
  const ssize_t put = ::write(static_cast<int>(fd), from, count);
  return put < 0 ? -errno : static_cast<long>(put);
#endif
}

}  // namespace corvane::kernels

#endif  // CORVANE_KERNELS_WRITE_CALL_H_
