// The Windows host's decisions, apart from the system calls so that tests
// can stage the refusals a machine will not give on demand.
#ifndef CORVANE_FILES_WIN32_HOST_H_
#define CORVANE_FILES_WIN32_HOST_H_

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "files/host.h"

namespace corvane::win32 {

// CreateFileA, or a stand-in with its signature.
using CreateFileCall = HANDLE(WINAPI*)(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);

// The open of Host::open, made through `call`: read and write with others
// reading only, the read-only retry on 5 or 19, the code-to-condition table,
// the file type.
OpenAnswer open_file(const char* name, OpenStatus status, OpenIntent intent, CreateFileCall call);

// WriteFile, or a stand-in with its signature.
using WriteFileCall = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);

// The rest of a line the system took only in part (`done` bytes), or its
// refusal: continued through `call` until it is all taken; on a refusal the
// part already taken is taken back where it only lengthened the file. 0, or
// the refusal's code.
std::uint32_t finish_line(HANDLE file, const char* bytes, std::size_t count, std::size_t done, bool failed,
                          WriteFileCall call);

// The condition of a refused open; `keep` tells whether the code is shown.
int open_condition(std::uint32_t error, bool* keep);

// The 32-bit exit status of an ending: 0, the condition value, or the
// event's status (control-C: STATUS_CONTROL_C_EXIT).
std::uint32_t exit_status(Ending ending);

}  // namespace corvane::win32

#endif  // CORVANE_FILES_WIN32_HOST_H_
