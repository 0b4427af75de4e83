#include "audit/exports/heap_reuse.h"

#include <cstdlib>  // defines __GLIBC__ where it is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace corvane::audit::exports {

void keep_freed_heap() {
#if defined(__GLIBC__)
  (void)::mallopt(M_MMAP_THRESHOLD, 4 << 20);
  (void)::mallopt(M_TRIM_THRESHOLD, 32 << 20);
  // A thread's heap grows 16 MiB at a time (only what is used is touched):
  // each growth, too, stops the other threads a moment.
  (void)::mallopt(M_TOP_PAD, 16 << 20);
#endif
}

}  // namespace corvane::audit::exports
