// The host on Windows: file handles from CreateFileA, GetLastError codes as
// the host's codes, the sharing mode of the open as the rule that keeps other
// writers out, and ExitProcess with the condition value as exit status.
#include "files/win32_host.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "files/condition.h"
#include "files/host.h"

namespace corvane {
namespace {

constexpr DWORD kStatusControlCExit = 0xC000013Au;

HANDLE handle_of(FileHandle file) { return reinterpret_cast<HANDLE>(file.value); }

FileHandle file_of(HANDLE handle) { return FileHandle{reinterpret_cast<std::intptr_t>(handle)}; }

// Removes the last `count` bytes written when they are the end of the file.
void take_back(HANDLE file, std::size_t count) {
  LARGE_INTEGER here = {}, size = {}, start = {};
  if (!SetFilePointerEx(file, LARGE_INTEGER{}, &here, FILE_CURRENT)) return;
  if (!GetFileSizeEx(file, &size) || size.QuadPart != here.QuadPart) return;
  start.QuadPart = here.QuadPart - static_cast<LONGLONG>(count);
  if (SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) SetEndOfFile(file);
}

class Win32Host final : public Host {
 public:
  OpenAnswer open(const char* name, OpenStatus status, OpenIntent intent) override {
    return win32::open_file(name, status, intent, CreateFileA);
  }

  long read(FileHandle file, char* into, std::size_t count, std::uint32_t* error) override {
    const DWORD asked = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
    DWORD got = 0;
    if (ReadFile(handle_of(file), into, asked, &got, nullptr)) return static_cast<long>(got);
    const DWORD code = GetLastError();
    if (code == ERROR_HANDLE_EOF) return 0;
    *error = code;
    return -1;
  }

  [[gnu::hot]] std::uint32_t write_line(FileHandle file, const char* bytes, std::size_t count) override {
    DWORD put = 0;
    const bool taken = WriteFile(handle_of(file), bytes, static_cast<DWORD>(count), &put, nullptr);
    if (taken && put == count) [[likely]] return 0;
    return win32::finish_line(handle_of(file), bytes, count, taken ? put : 0, !taken, WriteFile);
  }

  std::uint32_t cut_here(FileHandle file) override {
    return SetEndOfFile(handle_of(file)) ? 0 : GetLastError();
  }

  std::uint32_t close(FileHandle file) override {
    return CloseHandle(handle_of(file)) ? 0 : GetLastError();
  }

  // A handle that asks for no access and shares everything, so that it
  // disturbs no one; the same volume and file index is the same file.
  bool same_file(FileHandle file, const char* name) override {
    HANDLE query = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (query == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION named = {}, open = {};
    const bool known = GetFileInformationByHandle(query, &named) &&
                       GetFileInformationByHandle(handle_of(file), &open);
    CloseHandle(query);
    return known && named.dwVolumeSerialNumber == open.dwVolumeSerialNumber &&
           named.nFileIndexHigh == open.nFileIndexHigh && named.nFileIndexLow == open.nFileIndexLow;
  }

  std::size_t absolute_name(std::string_view name, char* into, std::size_t room) override {
    char given[MAX_PATH + 1];
    if (name.empty() || name.size() > MAX_PATH || std::memchr(name.data(), '\0', name.size())) return 0;
    std::memcpy(given, name.data(), name.size());
    given[name.size()] = '\0';
    const DWORD area = room > MAXDWORD ? MAXDWORD : static_cast<DWORD>(room);
    const DWORD length = GetFullPathNameA(given, area, into, nullptr);
    // A result that does not fit comes back as the room it would need.
    return length > 0 && length < area ? length : 0;
  }

  std::size_t error_text(std::uint32_t code, char* into, std::size_t room) override {
    const DWORD area = room > 0xFFFFu ? 0xFFFFu : static_cast<DWORD>(room);
    return FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                          MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), into, area, nullptr);
  }

  // WriteFile rather than the C runtime, whose text mode would double the CR
  // of every CR LF.
  void write_standard_error(const char* bytes, std::size_t count) override {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
    while (count > 0) {
      DWORD put = 0;
      if (!WriteFile(error, bytes, static_cast<DWORD>(count), &put, nullptr) || put == 0) return;
      bytes += put;
      count -= put;
    }
  }

  [[noreturn]] void end_process(Ending ending) override { ExitProcess(win32::exit_status(ending)); }

  [[noreturn]] void wait_forever() override {
    for (;;) Sleep(INFINITE);
  }

  void* resize(void* block, std::size_t size) override { return std::realloc(block, size); }
  void release(void* block) override { std::free(block); }
};

Win32Host win32_host;
Host* current = &win32_host;

// One CreateFileA of a `use` open: read and write (or read alone), others may
// only read.
HANDLE open_for_use(const char* name, DWORD access, DWORD disposition, win32::CreateFileCall call) {
  return call(name, access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool wants_read_only_retry(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT;
}

OpenAnswer refused(DWORD error) {
  OpenAnswer answer;
  bool keep = false;
  answer.condition = win32::open_condition(error, &keep);
  answer.host_error = keep ? error : 0;
  return answer;
}

}  // namespace

namespace win32 {

int open_condition(std::uint32_t error, bool* keep) {
  *keep = false;
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return kFileNotFound;
    case ERROR_TOO_MANY_OPEN_FILES: return kOpenFailure;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return kPermissionDenied;
    case ERROR_INVALID_DRIVE:
    case ERROR_DEV_NOT_EXIST: return kNoSuchDevice;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE: return kBadFileName;
    default: *keep = true; return kOpenFailure;
  }
}

OpenAnswer open_file(const char* name, OpenStatus status, OpenIntent intent, CreateFileCall call) {
  const DWORD disposition = status == OpenStatus::unknown && intent == OpenIntent::use ? OPEN_ALWAYS : OPEN_EXISTING;
  bool read_only = false;
  HANDLE file = open_for_use(name, GENERIC_READ | GENERIC_WRITE, disposition, call);
  if (file == INVALID_HANDLE_VALUE && wants_read_only_retry(GetLastError())) {
    file = open_for_use(name, GENERIC_READ, disposition, call);
    read_only = file != INVALID_HANDLE_VALUE;
  }
  if (file == INVALID_HANDLE_VALUE) return refused(GetLastError());
  if (intent == OpenIntent::inspect) {
    // The open above only tells what a `use` open would answer, and keeps
    // other writers out for that moment alone; what is kept reads only and
    // shares everything.
    CloseHandle(file);
    file = call(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return refused(GetLastError());
    read_only = true;
  }
  OpenAnswer answer;
  answer.handle = file_of(file);
  answer.read_only = read_only;
  answer.on_disk = GetFileType(file) == FILE_TYPE_DISK;
  return answer;
}

[[gnu::cold]] std::uint32_t finish_line(HANDLE file, const char* bytes, std::size_t count, std::size_t done,
                                        bool failed, WriteFileCall call) {
  for (;;) {
    DWORD put = 0;
    if (!failed) {
      if (done == count) return 0;
      failed = !call(file, bytes + done, static_cast<DWORD>(count - done), &put, nullptr);
      if (!failed && put == 0) {
        // Nothing taken and no reason given.
        SetLastError(ERROR_WRITE_FAULT);
        failed = true;
      }
    }
    if (failed) {
      const DWORD error = GetLastError();
      if (done > 0) take_back(file, done);
      return error != 0 ? error : ERROR_WRITE_FAULT;
    }
    done += put;
  }
}

std::uint32_t exit_status(Ending ending) {
  switch (ending.kind) {
    case Ending::normal: return 0;
    case Ending::condition: return condition_value(static_cast<Condition>(ending.number));
    case Ending::event: return ending.number == 0 ? kStatusControlCExit : static_cast<std::uint32_t>(ending.number);
  }
  return 0;
}

}  // namespace win32

Host& host() { return *current; }

[[gnu::hot]] std::uint32_t host_write_line(FileHandle file, const char* bytes, std::size_t count) {
  return current == &win32_host ? win32_host.write_line(file, bytes, count) : current->write_line(file, bytes, count);
}

Host* set_host(Host* replacement) {
  Host* previous = current;
  current = replacement ? replacement : &win32_host;
  return previous;
}

}  // namespace corvane
