// The cruise as CSV (RFC 4180): a header row, then one row per day line.
#ifndef CORVANE_AUDIT_EXPORTS_CSV_EXPORT_H_
#define CORVANE_AUDIT_EXPORTS_CSV_EXPORT_H_

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "audit/exports/export_record.h"
#include "audit/exports/utc_time.h"

namespace corvane::audit::exports {

// Appends `field` to `row`, in double quotes (quotes doubled) when it holds a
// comma, a double quote, CR or LF.
void append_csv_field(std::string& row, std::string_view field);

// Writes to an open destination that the caller owns and closes. Times are
// ISO 8601 UTC with milliseconds, missing values empty, the flag the names of
// its bits joined by '|'. Rows end in CR LF and go out in blocks.
class CsvExport final : public ExportSink {
 public:
  explicit CsvExport(std::FILE* out);
  ExportOutcome begin(const ExportMetadata& metadata) override;
  ExportOutcome record(const ExportRecord& record) override;
  // Hands every row to the destination and flushes it.
  ExportOutcome finish() override;

 private:
  // Room for `bytes` more, writing out what is gathered when needed.
  char* room_for(std::size_t bytes);
  ExportOutcome write_out();

  std::FILE* out_;
  bool with_position_ = false;
  std::unique_ptr<char[]> block_;  // rows not yet handed to `out_`
  std::size_t block_size_;
  std::size_t used_ = 0;
  std::int64_t written_ = 0;          // bytes handed to `out_`
  std::int64_t write_back_from_ = 0;  // the first byte not yet asked to be written back
  std::int64_t wait_from_ = 0;        // the first byte asked for but not waited for
  IsoTextWriter times_;
  std::string day_file_;         // of the row before
  std::int32_t day_ = 0;         // of the row before
  std::string place_text_;       // the row before's day file as a CSV field, its day and their commas
  char place_copy_[32] = {};      // the same, when it fits, to copy in one go
  // The names of each of the 16 flags, with room to copy them in one go.
  struct FlagText {
    std::string text;
    char names[64];  // text, when it fits
  };
  std::array<FlagText, 16> flag_texts_;
  std::size_t longest_flag_ = 0;
  ExportOutcome failure_;
};

}  // namespace corvane::audit::exports

#endif  // CORVANE_AUDIT_EXPORTS_CSV_EXPORT_H_
