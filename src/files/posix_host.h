// The POSIX host's open decisions, apart from the system call so that tests
// can stage the refusals a machine will not give on demand.
#ifndef CORVANE_FILES_POSIX_HOST_H_
#define CORVANE_FILES_POSIX_HOST_H_

#include "files/host.h"

namespace corvane::posix {

// open(2) as the host makes it: a descriptor, or -errno.
using OpenCall = int (*)(const char* path, int flags);

// The open of Host::open, made through `call`: the read-only retry, the
// errno-to-condition table, the lock and its conflict test, the file type.
OpenAnswer open_file(const char* name, OpenStatus status, OpenIntent intent, OpenCall call);

}  // namespace corvane::posix

#endif  // CORVANE_FILES_POSIX_HOST_H_
