#include "audit/exports/write_back.h"

#if defined(__linux__)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace corvane::audit::exports {

#if defined(__linux__)

namespace {

void start_write_back(int descriptor) {
  // The whole file; without waiting for the disk.
  (void)::sync_file_range(descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
}

}  // namespace

void write_back_now(std::FILE* file) {
  const int descriptor = ::fileno(file);
  if (descriptor >= 0) (void)::fdatasync(descriptor);
}

void write_back_now(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return;
  (void)::fdatasync(descriptor);
  ::close(descriptor);
}

void start_write_back(std::FILE* file) {
  const int descriptor = ::fileno(file);
  if (descriptor >= 0) start_write_back(descriptor);
}

#else

void start_write_back(std::FILE*) {}
void write_back_now(std::FILE*) {}
void write_back_now(const std::string&) {}

#endif

}  // namespace corvane::audit::exports
