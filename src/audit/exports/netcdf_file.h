// A netCDF file owned by one object: created by create(), closed by close()
// or, at the latest, when the object goes.
#ifndef CORVANE_AUDIT_EXPORTS_NETCDF_FILE_H_
#define CORVANE_AUDIT_EXPORTS_NETCDF_FILE_H_

#include <string>
#include <string_view>

#include "audit/exports/export_record.h"

namespace corvane::audit::exports {

// The library's status as an outcome: empty for success, else `what` failed
// with the library's reason.
ExportOutcome netcdf_outcome(int status, std::string_view what);

// Before the library's first call: no exit handler of its own, which would
// crash closing a file that failed to close when the disk was full.
void prepare_netcdf_library();
// On each thread that calls the library: its own error trace not printed,
// so that a failure reaches the user as the one message the export makes.
void quiet_netcdf_library_on_this_thread();

class NetcdfFile {
 public:
  NetcdfFile() = default;
  ~NetcdfFile();
  NetcdfFile(const NetcdfFile&) = delete;
  NetcdfFile& operator=(const NetcdfFile&) = delete;

  // A new netCDF-4 file at `path`, replacing any file there.
  ExportOutcome create(const std::string& path);
  // Writes out what the library holds and closes; nothing to do when closed.
  ExportOutcome close();
  bool open() const { return id_ >= 0; }
  int id() const { return id_; }

 private:
  int id_ = -1;
};

}  // namespace corvane::audit::exports

#endif  // CORVANE_AUDIT_EXPORTS_NETCDF_FILE_H_
