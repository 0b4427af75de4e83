// The POSIX host's decisions on opens and on a line taken in part, apart from
// the system calls so that tests can stage what a machine will not give on demand.
#ifndef CORVANE_FILES_POSIX_HOST_H_
#define CORVANE_FILES_POSIX_HOST_H_

#include <cstddef>
#include <cstdint>

#include "files/host.h"

namespace corvane::posix {

// open(2) as the host makes it: a descriptor, or -errno.
using OpenCall = int (*)(const char* path, int flags);

// The open of Host::open, made through `call`: the read-only retry, the
// errno-to-condition table, the lock and its conflict test, the file type.
OpenAnswer open_file(const char* name, OpenStatus status, OpenIntent intent, OpenCall call);

// write(2) as the host makes it: bytes written, or -errno.
using WriteCall = long (*)(int fd, const char* from, std::size_t count);

// The rest of a line after a first write that did not take it whole (`put`:
// what that write answered): continued through `call` until the line is
// taken, or refused; then the part taken is taken back where it only
// lengthened the file. 0, or the refusal's code.
std::uint32_t finish_line(int fd, const char* bytes, std::size_t count, long put, WriteCall call);

}  // namespace corvane::posix

#endif  // CORVANE_FILES_POSIX_HOST_H_
