// TempDir and the file helpers on Windows (hold_write_lock is POSIX only:
// a Windows test holds a file with CreateFileA itself).
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "temp_dir.h"

namespace corvane::testing {

TempDir::TempDir() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (unsigned attempt = 0;; ++attempt) {
    const std::filesystem::path candidate =
        base / ("corvane-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt));
    if (CreateDirectoryA(candidate.string().c_str(), nullptr)) {
      path_ = candidate.string();
      return;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS || attempt > 1000) throw std::runtime_error("CreateDirectory failed");
  }
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Read-only entries left by a test must not keep the tree behind.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
    SetFileAttributesA(entry.path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
  std::filesystem::remove_all(path_, ignored);
}

bool TempDir::exists(std::string_view name) const {
  return GetFileAttributesA(file(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

ScopedCwd::ScopedCwd(const std::string& directory) {
  char here[MAX_PATH + 1];
  const DWORD length = GetCurrentDirectoryA(sizeof here, here);
  if (length == 0 || length >= sizeof here) throw std::runtime_error("GetCurrentDirectory failed");
  previous_ = here;
  if (!SetCurrentDirectoryA(directory.c_str())) throw std::runtime_error("SetCurrentDirectory failed");
}

ScopedCwd::~ScopedCwd() {
  if (!SetCurrentDirectoryA(previous_.c_str())) std::abort();
}

}  // namespace corvane::testing
