// The C library's heap told to keep freed memory for the next allocation.
// The netCDF library frees its chunk buffers after every chunk; by default
// the heap then hands the pages back to the system, and the next chunk
// faults them in again, each return stopping every thread of the program a
// moment (the system drops the pages from all of them). Only where the C
// library takes the setting (glibc); elsewhere nothing happens.
#ifndef CORVANE_AUDIT_EXPORTS_HEAP_REUSE_H_
#define CORVANE_AUDIT_EXPORTS_HEAP_REUSE_H_

namespace corvane::audit::exports {

// Blocks below 4 MiB come from the heap (not mappings of their own), up to
// 32 MiB freed at the top of a heap stay with it, and a heap grows in steps
// of 16 MiB. What the program holds at its peak is unchanged.
void keep_freed_heap();

}  // namespace corvane::audit::exports

#endif  // CORVANE_AUDIT_EXPORTS_HEAP_REUSE_H_
