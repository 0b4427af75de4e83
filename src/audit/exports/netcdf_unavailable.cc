// NetCDF export in a build without the netCDF library: every call says so.
#include "audit/exports/netcdf_export.h"

namespace corvane::audit::exports {

namespace {

ExportError unavailable() { return ExportError{"NetCDF export is not available in this build of corvane-audit"}; }

}  // namespace

struct NetcdfExport::State {};

bool netcdf_export_available() { return false; }

NetcdfExport::NetcdfExport(std::string, std::size_t) {}
NetcdfExport::~NetcdfExport() = default;
ExportOutcome NetcdfExport::begin(const ExportMetadata&) { return unavailable(); }
void NetcdfExport::add_run(const SettingsRun&) {}
ExportOutcome NetcdfExport::record(const ExportRecord&) { return unavailable(); }
void NetcdfExport::records_end() {}
ExportOutcome NetcdfExport::finish() { return unavailable(); }

}  // namespace corvane::audit::exports
