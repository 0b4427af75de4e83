#include "audit/exports/csv_export.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>

#include "audit/exports/digits.h"
#include "audit/exports/write_back.h"

namespace corvane::audit::exports {

namespace {

constexpr std::size_t kBlock = 1 << 20;  // bytes gathered before a write
constexpr std::size_t kWriteBackEvery = kBlock;  // bytes written between requests to write them back
static_assert(kQualityBits.size() == 4, "a text for each of the 16 flags");
// A row's room beside its day file field: two times, three values, the
// flag's names, four whole numbers, two positions and the separators.
constexpr std::size_t kRowRoom = 2 * kIsoTextRoom + 3 * 16 + 64 + 4 * 24 + 2 * 48 + 16;

char* put_integer(std::int64_t value, char* out) {
  if (value < 0) return std::to_chars(out, out + 24, value).ptr;
  return put_digits(static_cast<std::uint64_t>(value), out);
}

// A value as the day line prints it: one decimal.
char* put_tenths(const std::optional<Tenths>& value, char* out) {
  if (!value) return out;
  std::int64_t count = value->count;
  if (count < 0) {
    *out++ = '-';
    count = -count;
  }
  out = put_integer(count / 10, out);
  *out++ = '.';
  *out++ = static_cast<char>('0' + count % 10);
  return out;
}

// A value with `decimals` decimals.
char* put_value(const std::optional<double>& value, int decimals, char* out) {
  if (!value) return out;
  const std::to_chars_result written = std::to_chars(out, out + 40, *value, std::chars_format::fixed, decimals);
  return written.ec == std::errc() ? written.ptr : out;  // no position is that long
}

char* put_time(IsoTextWriter& times, const std::optional<UtcInstant>& instant, char* out) {
  return instant ? out + times.put(*instant, out) : out;
}

char* put_text(std::string_view text, char* out) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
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

CsvExport::CsvExport(std::FILE* out) : out_(out), block_(new char[kBlock]), block_size_(kBlock) {
  for (unsigned bits = 0; bits < flag_texts_.size(); ++bits) {
    flag_texts_[bits] = quality_flag_names(static_cast<QualityFlags>(bits), "|");
  }
}

char* CsvExport::room_for(std::size_t bytes) {
  if (block_size_ - used_ < bytes) {
    write_out();
    if (block_size_ < bytes) {
      block_.reset(new char[bytes]);
      block_size_ = bytes;
    }
  }
  return block_.get() + used_;
}

ExportOutcome CsvExport::begin(const ExportMetadata& metadata) {
  with_position_ = metadata.with_position;
  std::string row = "time,secondary_time,";
  append_csv_field(row, metadata.names.heading);
  row += ',';
  append_csv_field(row, metadata.names.course);
  row += ',';
  append_csv_field(row, metadata.names.speed);
  row += ",quality_flag,day_file,day,day_file_line,primary_line,secondary_line";
  if (with_position_) row += ",lat,lon";
  row += "\r\n";
  char* const p = room_for(row.size());
  used_ += static_cast<std::size_t>(put_text(row, p) - p);
  return failure_;
}

ExportOutcome CsvExport::record(const ExportRecord& record) {
  if (failure_) return failure_;
  if (record.day_file != day_file_) {
    day_file_ = record.day_file;
    day_file_field_.clear();
    append_csv_field(day_file_field_, day_file_);
  }
  char* const row = room_for(kRowRoom + day_file_field_.size());
  char* p = row;
  p = put_time(times_, record.time, p);
  *p++ = ',';
  p = put_time(times_, record.secondary_time, p);
  *p++ = ',';
  p = put_tenths(record.heading, p);
  *p++ = ',';
  p = put_tenths(record.course, p);
  *p++ = ',';
  p = put_tenths(record.speed, p);
  *p++ = ',';
  p = put_text(flag_texts_[record.flags & (flag_texts_.size() - 1)], p);
  *p++ = ',';
  p = put_text(day_file_field_, p);
  *p++ = ',';
  p = put_integer(record.day, p);
  *p++ = ',';
  p = put_integer(record.day_file_line, p);
  *p++ = ',';
  p = put_integer(record.primary_line, p);
  *p++ = ',';
  p = put_integer(record.secondary_line, p);
  if (with_position_) {
    *p++ = ',';
    p = put_value(record.latitude, 7, p);
    *p++ = ',';
    p = put_value(record.longitude, 7, p);
  }
  *p++ = '\r';
  *p++ = '\n';
  used_ += static_cast<std::size_t>(p - row);
  return failure_;
}

ExportOutcome CsvExport::write_out() {
  if (!failure_ && used_ != 0 && std::fwrite(block_.get(), 1, used_, out_) != used_) {
    failure_ = ExportError{std::string("cannot write the CSV file: ") + std::strerror(errno)};
  }
  written_ += static_cast<std::int64_t>(used_);
  if (!failure_ && written_ - write_back_from_ >= static_cast<std::int64_t>(kWriteBackEvery)) {
    write_back_step(out_, wait_from_, write_back_from_, written_);
    wait_from_ = write_back_from_;
    write_back_from_ = written_;
  }
  used_ = 0;
  return failure_;
}

ExportOutcome CsvExport::finish() {
  if (write_out()) return failure_;
  if (std::fflush(out_) != 0 || std::ferror(out_)) {
    failure_ = ExportError{std::string("cannot write the CSV file: ") + std::strerror(errno)};
  } else {
    write_back_now(out_);
  }
  return failure_;
}

}  // namespace corvane::audit::exports
