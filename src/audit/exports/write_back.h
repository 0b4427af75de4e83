// Asks the system to start writing a file's data to its disk while the
// export goes on, so that the sync before the file is put in place has
// little left to wait for. Only a request: where it cannot be made (not
// Linux, not a regular file) nothing happens.
#ifndef CORVANE_AUDIT_EXPORTS_WRITE_BACK_H_
#define CORVANE_AUDIT_EXPORTS_WRITE_BACK_H_

#include <cstdint>
#include <cstdio>
#include <string>

namespace corvane::audit::exports {

// One step of a file written front to back: starts writing bytes
// [from, to) to the disk and waits for bytes [waited, from), started by the
// step before. The disk then keeps pace with the export, and at most one
// step is left for the sync at the end.
void write_back_step(std::FILE* file, std::int64_t waited, std::int64_t from, std::int64_t to);

// A file another part of the program writes (the netCDF library, by name),
// asked to be written back as it grows, through a descriptor of its own.
class GrowingFileWriteBack {
 public:
  explicit GrowingFileWriteBack(const std::string& path);
  ~GrowingFileWriteBack();
  GrowingFileWriteBack(const GrowingFileWriteBack&) = delete;
  GrowingFileWriteBack& operator=(const GrowingFileWriteBack&) = delete;
  // Starts writing what the file holds now; does not wait.
  void start();

 private:
  [[maybe_unused]] int descriptor_ = -1;  // none where it cannot be asked
};

// Writes the file (data and metadata) to its disk now and waits for it, as
// the export finishes (the exports finish side by side), so that the sync
// before the file is put in place (which still comes, and reports any
// error) finds nothing left. Only a request, too.
void write_back_now(std::FILE* file);
// The file at `path`, after it has been written and closed.
void write_back_now(const std::string& path);

}  // namespace corvane::audit::exports

#endif  // CORVANE_AUDIT_EXPORTS_WRITE_BACK_H_
