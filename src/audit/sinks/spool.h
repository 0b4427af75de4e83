// Bytes kept for later in the order written: in memory up to a limit, then
// in an unnamed temporary file, so that memory stays the same however long
// the run.
#ifndef CORVANE_AUDIT_SINKS_SPOOL_H_
#define CORVANE_AUDIT_SINKS_SPOOL_H_

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace corvane::audit {

class Spool {
 public:
  explicit Spool(std::size_t in_memory = std::size_t{64} << 10) : limit_(in_memory) {}
  ~Spool();
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  void append(std::string_view bytes);
  // Writes everything kept to `out`; false when any of it could not be kept or written.
  bool copy_to(std::FILE* out);

 private:
  std::size_t limit_;
  std::string memory_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_SINKS_SPOOL_H_
