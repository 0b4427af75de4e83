#include "audit/exports/csv_export.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "audit/exports/utc_time.h"

namespace corvane::audit::exports {

namespace {

constexpr std::size_t kWriteAt = 1 << 16;  // bytes gathered before a write

void append_time(std::string& row, int run_year, double stamp) {
  const std::optional<int> year = year_from_two_digits(run_year);
  if (!year) return;
  const std::optional<UtcInstant> instant = instant_of_stamp(*year, stamp);
  if (!instant) return;
  char text[kIsoTextRoom];
  row.append(text, static_cast<std::size_t>(put_iso_text(*instant, text)));
}

// A value as the day line prints it: one decimal. Printed values have at
// most six characters, so their tenths are whole numbers well within range;
// written as digits, which costs far less than to_chars with a precision.
void append_tenths(std::string& row, const std::optional<double>& value) {
  if (!value) return;
  const double tenths = std::nearbyint(*value * 10.0);
  if (!(std::fabs(tenths) < 1e15)) {
    char text[64];
    row.append(text, std::to_chars(text, text + sizeof text, *value, std::chars_format::fixed, 1).ptr);
    return;
  }
  if (std::signbit(*value)) row += '-';
  const auto magnitude = static_cast<std::uint64_t>(std::fabs(tenths));
  char text[24];
  char* const end = std::to_chars(text, text + sizeof text, magnitude / 10).ptr;
  row.append(text, end);
  row += '.';
  row += static_cast<char>('0' + magnitude % 10);
}

// A value with `decimals` decimals.
void append_value(std::string& row, const std::optional<double>& value, int decimals) {
  if (!value) return;
  char text[64];
  const std::to_chars_result written =
      std::to_chars(text, text + sizeof text, *value, std::chars_format::fixed, decimals);
  row.append(text, written.ptr);
}

// The flag as text; the texts of the four bits' sets made once.
void append_flag(std::string& row, QualityFlags flags) {
  static const std::array<std::string, 16> texts = [] {
    std::array<std::string, 16> all;
    for (unsigned bits = 0; bits < all.size(); ++bits) {
      all[bits] = quality_flag_names(static_cast<QualityFlags>(bits), "|");
    }
    return all;
  }();
  if (flags < texts.size()) {
    row += texts[flags];
  } else {
    row += quality_flag_names(flags, "|");
  }
}

void append_integer(std::string& row, std::int64_t value) {
  char text[24];
  row.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

}  // namespace

void append_csv_field(std::string& row, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    row += field;
    return;
  }
  row += '"';
  for (const char c : field) {
    if (c == '"') row += '"';
    row += c;
  }
  row += '"';
}

ExportOutcome CsvExport::begin(const ExportMetadata& metadata) {
  with_position_ = metadata.with_position;
  std::string& row = pending_;
  row += "time,secondary_time,";
  append_csv_field(row, metadata.names.heading);
  row += ',';
  append_csv_field(row, metadata.names.course);
  row += ',';
  append_csv_field(row, metadata.names.speed);
  row += ",quality_flag,day_file,day,day_file_line,primary_line,secondary_line";
  if (with_position_) row += ",lat,lon";
  row += "\r\n";
  return failure_;
}

ExportOutcome CsvExport::record(const ExportRecord& record) {
  if (failure_) return failure_;
  std::string& row = pending_;
  append_time(row, record.run_year, record.primary_stamp);
  row += ',';
  append_time(row, record.run_year, record.secondary_stamp);
  row += ',';
  append_tenths(row, record.heading);
  row += ',';
  append_tenths(row, record.course);
  row += ',';
  append_tenths(row, record.speed);
  row += ',';
  append_flag(row, record.flags);
  row += ',';
  append_csv_field(row, record.day_file);
  row += ',';
  append_integer(row, record.day);
  row += ',';
  append_integer(row, record.day_file_line);
  row += ',';
  append_integer(row, record.primary_line);
  row += ',';
  append_integer(row, record.secondary_line);
  if (with_position_) {
    row += ',';
    append_value(row, record.latitude, 7);
    row += ',';
    append_value(row, record.longitude, 7);
  }
  row += "\r\n";
  if (pending_.size() >= kWriteAt) return write_out();
  return failure_;
}

ExportOutcome CsvExport::write_out() {
  if (failure_) return failure_;
  if (!pending_.empty() && std::fwrite(pending_.data(), 1, pending_.size(), out_) != pending_.size()) {
    failure_ = ExportError{std::string("cannot write the CSV file: ") + std::strerror(errno)};
  }
  pending_.clear();
  return failure_;
}

ExportOutcome CsvExport::finish() {
  if (write_out()) return failure_;
  if (std::fflush(out_) != 0 || std::ferror(out_)) {
    failure_ = ExportError{std::string("cannot write the CSV file: ") + std::strerror(errno)};
  }
  return failure_;
}

}  // namespace corvane::audit::exports
