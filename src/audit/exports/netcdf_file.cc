/*
 * Wraps one netCDF file handle in the netCDF C library. create opens a netCDF-4 file and keeps its
 * id, close writes it out and releases it, and the destructor closes any file that close did not.
 * Before each library call the HDF5 error printing is turned off on the calling thread, and each
 * status becomes an ExportOutcome through netcdf_outcome.
 */
#include "audit/exports/netcdf_file.h"

#include <hdf5.h>
#include <netcdf.h>

namespace corvane::audit::exports {

ExportOutcome netcdf_outcome(int status, std::string_view what) {
  if (status == NC_NOERR) return std::nullopt;
  std::string message(what);
  message += ": ";
  message += nc_strerror(status);
  return ExportError{std::move(message)};
}

void prepare_netcdf_library() {
  // The static local's initializer runs once, on the first call, even when threads race to it.
  static const bool prepared = [] {
    H5dont_atexit();
    return true;
  }();
  (void)prepared;
}

void quiet_netcdf_library_on_this_thread() { H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr); }

NetcdfFile::~NetcdfFile() {
  if (open()) {
    quiet_netcdf_library_on_this_thread();
    nc_close(id_);
  }
}

ExportOutcome NetcdfFile::create(const std::string& path) {
  if (open()) return ExportError{"the NetCDF file is already open"};
  quiet_netcdf_library_on_this_thread();
  int id = -1;
  const int status = nc_create(path.c_str(), NC_NETCDF4 | NC_CLOBBER, &id);
  if (status == NC_NOERR) id_ = id;
  return netcdf_outcome(status, "cannot create the NetCDF file " + path);
}

ExportOutcome NetcdfFile::close() {
  if (!open()) return std::nullopt;
  quiet_netcdf_library_on_this_thread();
  const int status = nc_close(id_);
  // The id is dropped even when closing fails, so a second close or the destructor never closes it
  // again.
  id_ = -1;
  return netcdf_outcome(status, "cannot complete the NetCDF file");
}

}  // namespace corvane::audit::exports
