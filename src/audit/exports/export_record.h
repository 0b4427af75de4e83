// One exported day line and what an export says about the whole cruise.
#ifndef CORVANE_AUDIT_EXPORTS_EXPORT_RECORD_H_
#define CORVANE_AUDIT_EXPORTS_EXPORT_RECORD_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audit/exports/printed_value.h"
#include "audit/exports/quality_flag.h"
#include "audit/exports/utc_time.h"

namespace corvane::audit::exports {

// One day line, named by meaning. The values are as the day line prints them
// (see printed_values); empty where the line has asterisks or NaN.
struct ExportRecord {
  int run_year = 0;  // the run's two-digit year, as the settings give it
  // The records' stamps (before rounding) as instants; empty when the run's
  // year is not two digits.
  std::optional<UtcInstant> time;
  std::optional<UtcInstant> secondary_time;
  std::optional<Tenths> heading;  // secondary field 2
  std::optional<Tenths> course;   // primary field 9
  std::optional<Tenths> speed;    // primary field 8
  QualityFlags flags = 0;
  std::string_view day_file;      // e.g. "ship24361.dat"; read during record() only
  std::int32_t day = 0;           // the day of the year the day file is named for
  std::int64_t day_file_line = 0;  // from 1
  std::int64_t primary_line = 0;   // in the primary hourly file, from 1 (the header is line 1)
  std::int64_t secondary_line = 0;
  std::optional<double> latitude;  // decimal degrees, north positive; only with a position
  std::optional<double> longitude;  // decimal degrees, east positive
};

// The names of the three values. The usual set-up (heading, course, speed)
// carries units and standard names; any other naming carries neither.
struct ValueNames {
  std::string heading = "heading";
  std::string course = "course";
  std::string speed = "speed";
  bool usual() const { return heading == "heading" && course == "course" && speed == "speed"; }
};

// One settings file of the cruise.
struct SettingsRun {
  std::string settings_file;
  std::string primary_prefix;
  std::string secondary_prefix;
  int year = 0;  // two digits
  std::int32_t first_day = 0;
  std::int32_t last_day = 0;
};

struct ExportMetadata {
  std::string title;
  std::string history;       // program, version, command line, time
  std::string source;
  std::string date_created;  // ISO 8601; the current time when empty
  std::string cruise_id;     // the trajectory's name
  std::vector<SettingsRun> runs;
  ValueNames names;
  bool with_position = false;  // lat/lon columns; a trajectory in NetCDF
};

// A failed export: what failed, in words, with the host's or library's reason.
struct ExportError {
  std::string message;
};

// Empty when all went well.
using ExportOutcome = std::optional<ExportError>;

// An export fed as the pass goes: begin once, a record per day line in the
// day files' order, finish once. After a failure every later call gives the
// same error and writes nothing.
class ExportSink {
 public:
  virtual ~ExportSink() = default;
  virtual ExportOutcome begin(const ExportMetadata& metadata) = 0;
  virtual ExportOutcome record(const ExportRecord& record) = 0;
  // A further settings run of the cruise, begun after begin(); listed with the others.
  virtual void add_run(const SettingsRun&) {}
  // No record comes after this: an export that writes in the background may
  // finish meanwhile, while the others are told the same.
  virtual void records_end() {}
  virtual ExportOutcome finish() = 0;
};

}  // namespace corvane::audit::exports

#endif  // CORVANE_AUDIT_EXPORTS_EXPORT_RECORD_H_
