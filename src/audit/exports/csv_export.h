// The cruise as CSV (RFC 4180): a header row, then one row per day line.
#ifndef CORVANE_AUDIT_EXPORTS_CSV_EXPORT_H_
#define CORVANE_AUDIT_EXPORTS_CSV_EXPORT_H_

#include <cstdio>
#include <string>
#include <string_view>

#include "audit/exports/export_record.h"

namespace corvane::audit::exports {

// Appends `field` to `row`, in double quotes (quotes doubled) when it holds a
// comma, a double quote, CR or LF.
void append_csv_field(std::string& row, std::string_view field);

// Writes to an open destination that the caller owns and closes. Times are
// ISO 8601 UTC with milliseconds, missing values empty, the flag the names of
// its bits joined by '|'. Rows end in CR LF.
class CsvExport final : public ExportSink {
 public:
  explicit CsvExport(std::FILE* out) : out_(out) {}
  ExportOutcome begin(const ExportMetadata& metadata) override;
  ExportOutcome record(const ExportRecord& record) override;
  // Hands every row to the destination and flushes it.
  ExportOutcome finish() override;

 private:
  ExportOutcome write_out();

  std::FILE* out_;
  bool with_position_ = false;
  std::string pending_;  // rows not yet handed to `out_`
  ExportOutcome failure_;
};

}  // namespace corvane::audit::exports

#endif  // CORVANE_AUDIT_EXPORTS_CSV_EXPORT_H_
