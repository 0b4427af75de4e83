/*
 * Asks Linux to write file data to disk at set points: in steps while a file grows, as a
 * non-waiting start for a file that another writer fills, or as a full fsync at the end. Every
 * result is ignored, because these are only requests. On other systems, each function does
 * nothing.
 */
#include "audit/exports/write_back.h"

#if defined(__linux__)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace corvane::audit::exports {

#if defined(__linux__)

void write_back_now(std::FILE* file) {
  const int descriptor = ::fileno(file);
  if (descriptor >= 0) (void)::fsync(descriptor);
}

void write_back_now(const std::string& path) {
  // Opens a read-only descriptor of its own, which is enough for fsync; if the open fails, nothing
  // is done.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return;
  (void)::fsync(descriptor);
  ::close(descriptor);
}

GrowingFileWriteBack::GrowingFileWriteBack(const std::string& path)
    : descriptor_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}

GrowingFileWriteBack::~GrowingFileWriteBack() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

void GrowingFileWriteBack::start() {
  // A length of 0 means up to the end of the file as it is now.
  if (descriptor_ >= 0) (void)::sync_file_range(descriptor_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void write_back_step(std::FILE* file, std::int64_t waited, std::int64_t from, std::int64_t to) {
  const int descriptor = ::fileno(file);
  if (descriptor < 0) return;
  // When `to` is not above `from`, no new write is started.
  if (to > from) (void)::sync_file_range(descriptor, from, to - from, SYNC_FILE_RANGE_WRITE);
  // This waits for the range the previous step started, and writes it again if it has changed
  // since.
  if (from > waited) {
    (void)::sync_file_range(descriptor, waited, from - waited,
                            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
  }
}

#else

GrowingFileWriteBack::GrowingFileWriteBack(const std::string&) {}
GrowingFileWriteBack::~GrowingFileWriteBack() = default;
void GrowingFileWriteBack::start() {}
void write_back_step(std::FILE*, std::int64_t, std::int64_t, std::int64_t) {}
void write_back_now(std::FILE*) {}
void write_back_now(const std::string&) {}

#endif

}  // namespace corvane::audit::exports
