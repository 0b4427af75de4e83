// host_write_line inline for the pair loop: on POSIX, while the platform's
// host is in use, the system call itself; every other case through the host.
#ifndef CORVANE_FILES_HOST_WRITE_INL_H_
#define CORVANE_FILES_HOST_WRITE_INL_H_

#include <cstddef>
#include <cstdint>

#include "files/host.h"

#if !defined(_WIN32)
#include "kernels/write_call.h"
#endif

namespace corvane {

#if !defined(_WIN32)
namespace host_detail {
// Whether the POSIX host is the one in use (set_host keeps it).
extern constinit bool posix_host_in_use;
// The rest of a line after a first write that took `put` (see posix::finish_line).
std::uint32_t finish_posix_line(FileHandle file, const char* bytes, std::size_t count, long put);
}  // namespace host_detail

inline std::uint32_t host_write_line_inline(FileHandle file, const char* bytes, std::size_t count) {
  if (host_detail::posix_host_in_use) [[likely]] {
    const long put = kernels::write_call(file.value, bytes, count);
    if (put == static_cast<long>(count)) [[likely]] return 0;
    return host_detail::finish_posix_line(file, bytes, count, put);
  }
  return host_write_line(file, bytes, count);
}
#else
inline std::uint32_t host_write_line_inline(FileHandle file, const char* bytes, std::size_t count) {
  return host_write_line(file, bytes, count);
}
#endif

}  // namespace corvane

#endif  // CORVANE_FILES_HOST_WRITE_INL_H_
