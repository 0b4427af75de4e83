// The cruise as a CF-1.8 / ACDD-1.3 netCDF-4 file, compressed, one record
// per day line along an unlimited dimension, written a chunk at a time.
#ifndef CORVANE_AUDIT_EXPORTS_NETCDF_EXPORT_H_
#define CORVANE_AUDIT_EXPORTS_NETCDF_EXPORT_H_

#include <cstddef>
#include <memory>
#include <string>

#include "audit/exports/export_record.h"

namespace corvane::audit::exports {

// Whether this build can write NetCDF (the library was there to build with).
bool netcdf_export_available();

// Times are milliseconds since 1970-01-01 00:00:00 UTC as 64-bit integers;
// a record without one (the run's year not two digits) is refused. Missing
// values are the variable's _FillValue. With a position, a trajectory named for
// the cruise (CF discrete sampling geometry); else a plain time series. The
// records are gathered on the caller's thread; each full chunk is compressed
// and written on a thread of the export's own, which first makes and defines
// the file. So begin() returns at once, and a failure to make the file comes
// back from a later record() or from finish().
class NetcdfExport final : public ExportSink {
 public:
  // Records a chunk, and gathered before a write. A chunk of 8-byte values
  // is then 64 KiB, which the compressor takes without moving its window
  // (larger chunks cost more, as smaller ones do in setting it up afresh),
  // and the last chunk, written after the pass, is short.
  static constexpr std::size_t kChunkRecords = 8192;

  // Writes to `path` (created or replaced after begin).
  explicit NetcdfExport(std::string path, std::size_t chunk_records = kChunkRecords);
  ~NetcdfExport() override;
  NetcdfExport(const NetcdfExport&) = delete;
  NetcdfExport& operator=(const NetcdfExport&) = delete;

  ExportOutcome begin(const ExportMetadata& metadata) override;
  ExportOutcome record(const ExportRecord& record) override;
  void add_run(const SettingsRun& run) override;
  // Hands the last records to the thread, which writes them meanwhile.
  void records_end() override;
  // Writes the last records and the time coverage, and closes the file.
  ExportOutcome finish() override;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace corvane::audit::exports

#endif  // CORVANE_AUDIT_EXPORTS_NETCDF_EXPORT_H_
