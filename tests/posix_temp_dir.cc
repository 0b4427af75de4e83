/*
 * Gives the POSIX side of the test file helpers: TempDir makes a uniquely named directory with
 * mkdtemp under TMPDIR and deletes it, read-only entries included; hold_write_lock takes an
 * open-file-description lock over a whole file; ScopedCwd changes the current directory for its
 * lifetime.
 */
#include "temp_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace corvane::testing {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp; mkdtemp replaces the six X's in place in the
  // string's buffer.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/corvane-test-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  // mkdtemp creates the directory with mode 0700; 0777 lets a run dropped to uid 65534 work inside
  // it.
  chmod(pattern.c_str(), 0777);
  path_ = pattern;
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code ignored;
  // Read-only entries left by a test must not keep the tree behind.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

bool TempDir::exists(std::string_view name) const {
  struct stat st;
  return lstat(file(name).c_str(), &st) == 0;
}

int hold_write_lock(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR);
  if (fd < 0) return -1;
  // l_start and l_len stay zero, which covers the file from its start to any end.
  struct flock whole = {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  // An OFD lock belongs to this open descriptor, not to the process, so it conflicts even with
  // locks the same test process takes through another open.
  if (fcntl(fd, F_OFD_SETLK, &whole) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

ScopedCwd::ScopedCwd(const std::string& directory) {
  char here[4096];
  if (!getcwd(here, sizeof here)) throw std::runtime_error("getcwd failed");
  previous_ = here;
  if (chdir(directory.c_str()) != 0) throw std::runtime_error("chdir failed");
}

ScopedCwd::~ScopedCwd() {
  if (chdir(previous_.c_str()) != 0) std::abort();
}

}  // namespace corvane::testing
