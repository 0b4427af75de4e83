// Temporary directories and small file helpers for tests.
#ifndef CORVANE_TESTS_TEMP_DIR_H_
#define CORVANE_TESTS_TEMP_DIR_H_

#include <string>
#include <string_view>

namespace corvane::testing {

// A fresh directory under $TMPDIR, removed with its contents at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of `name` in it, with the system's separator.
  std::string file(std::string_view name) const { return path_ + kSeparator + std::string(name); }
  void write(std::string_view name, std::string_view bytes) const;
  std::string read(std::string_view name) const;
  bool exists(std::string_view name) const;
  // Leaves the directory in place at destruction.
  void release() { path_.clear(); }

 private:
#if defined(_WIN32)
  static constexpr char kSeparator = '\\';
#else
  static constexpr char kSeparator = '/';
#endif
  std::string path_;
};

void write_file(const std::string& path, std::string_view bytes);

// Opens `path` and takes a write lock on all of it, as another program
// holding the file would; returns the descriptor to close, or -1.
int hold_write_lock(const std::string& path);
std::string read_file(const std::string& path);

// Runs the test body with the current directory changed, then changes back.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& directory);
  ~ScopedCwd();
  ScopedCwd(const ScopedCwd&) = delete;
  ScopedCwd& operator=(const ScopedCwd&) = delete;

 private:
  std::string previous_;
};

}  // namespace corvane::testing

#endif  // CORVANE_TESTS_TEMP_DIR_H_
