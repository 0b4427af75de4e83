/*
 * Writes export records as CSV rows into a 1 MiB block, which goes to the caller's FILE when it
 * lacks room for the next row, and at finish(). Each row is built in place by pointer. Fixed-size
 * copies of precomputed flag texts and of the cached day-file-and-day field write past the row's
 * end, so room_for() is asked for an upper bound, not the exact length. write_out() counts bytes
 * handed over and requests write-back at each 1 MiB step. A write failure is kept in failure_ and
 * returned from then on.
 */
#include "audit/exports/csv_export.h"

#include <algorithm>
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
// Four flag bits make the 16 combinations held in flag_texts_, which are chosen by masking with
// 15.
static_assert(kQualityBits.size() == 4, "a text for each of the 16 flags");
// A row's room beside its day file field: two times, three values, the
// flag's names, four whole numbers, two positions and the separators, with
// room for the fixed copies past a text's end.
constexpr std::size_t kRowRoom = 2 * kIsoTextRoom + 3 * 16 + 64 + 4 * 24 + 2 * 48 + 16 + 32;  // the last: place_copy_

char* put_integer(std::int64_t value, char* out) {
  // Negative numbers go through to_chars, and 24 bytes hold the 20 characters of the lowest int64.
  if (value < 0) return std::to_chars(out, out + 24, value).ptr;
  return put_digits(static_cast<std::uint64_t>(value), out);
}

// A value as the day line prints it: one decimal.
char* put_tenths(const std::optional<Tenths>& value, char* out) {
  if (!value) return out;
  std::int32_t count = value->count;
  if (count < 0) *out++ = '-';
  // The magnitude is taken in unsigned arithmetic, so the lowest int32 does not overflow. -12345
  // gives magnitude 12345, whole 1234 and the text -1234.5, and -5 gives -0.5.
  const std::uint32_t magnitude = count < 0 ? 0u - static_cast<std::uint32_t>(count) : static_cast<std::uint32_t>(count);
  const std::uint32_t whole = magnitude / 10;
  out = put_digits(whole, out);
  *out++ = '.';
  *out++ = static_cast<char>('0' + (magnitude - whole * 10));
  return out;
}

// A value with `decimals` decimals.
char* put_value(const std::optional<double>& value, int decimals, char* out) {
  if (!value) return out;
  // Fixed notation: -54.205 with 7 decimals is -54.2050000. If to_chars fails, nothing is written
  // and the field stays empty.
  const std::to_chars_result written = std::to_chars(out, out + 40, *value, std::chars_format::fixed, decimals);
  return written.ec == std::errc() ? written.ptr : out;  // no position is that long
}

char* put_time(IsoTextWriter& times, const std::optional<UtcInstant>& instant, char* out) {
  // A missing time leaves the field empty.
  return instant ? out + times.put(*instant, out) : out;
}

char* put_text(std::string_view text, char* out) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

}  // namespace

void append_csv_field(std::string& row, std::string_view field) {
  // Fields without a comma, double quote, CR or LF go in bare, so semi;colon needs no quotes.
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    row += field;
    return;
  }
  row += '"';
  for (const char c : field) {
    // A quote inside the field is doubled, so a lone quote is written as four quote characters.
    if (c == '"') row += '"';
    row += c;
  }
  row += '"';
}

CsvExport::CsvExport(std::FILE* out) : out_(out), block_(new char[kBlock]), block_size_(kBlock) {
  for (unsigned bits = 0; bits < flag_texts_.size(); ++bits) {
    FlagText& flag = flag_texts_[bits];
    // The names joined by '|' are built once for each of the 16 combinations, not per row.
    flag.text = quality_flag_names(static_cast<QualityFlags>(bits), "|");
    std::memset(flag.names, 0, sizeof flag.names);
    // The zero-padded copy is filled only when the text fits its 64 bytes; longer texts are copied
    // by length in record().
    if (flag.text.size() <= sizeof flag.names) std::memcpy(flag.names, flag.text.data(), flag.text.size());
    longest_flag_ = std::max(longest_flag_, flag.text.size());
  }
}

char* CsvExport::room_for(std::size_t bytes) {
  // When the block lacks room, what is gathered is written out first. A request larger than the
  // whole block then replaces it with one of that size, which loses nothing because write_out()
  // has emptied it.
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
  // The three value columns are named from the metadata and quoted as needed; the other column
  // names are fixed.
  row += ",quality_flag,day_file,day,day_file_line,primary_line,secondary_line";
  if (with_position_) row += ",lat,lon";
  row += "\r\n";
  char* const p = room_for(row.size());
  used_ += static_cast<std::size_t>(put_text(row, p) - p);
  // A failure could only come from room_for() writing out rows, though a fresh block has room for
  // the header.
  return failure_;
}

ExportOutcome CsvExport::record(const ExportRecord& record) {
  // After a failure, no more rows are built.
  if (failure_) return failure_;
  // The day-file-and-day text is rebuilt only when either one changes; an empty cache means no row
  // has been written yet.
  if (record.day != day_ || record.day_file != day_file_ || place_text_.empty()) {
    day_file_ = record.day_file;
    day_ = record.day;
    place_text_.clear();
    append_csv_field(place_text_, day_file_);
    place_text_ += ',';
    place_text_ += std::to_string(day_);
    place_text_ += ',';
    std::memset(place_copy_, 0, sizeof place_copy_);
    // Zeroed first, so the fixed 32-byte copy carries no leftover bytes past the text.
    if (place_text_.size() <= sizeof place_copy_) std::memcpy(place_copy_, place_text_.data(), place_text_.size());
  }
  // An upper bound, not the row's length, because the fixed copies and number fields may write
  // past the row's text.
  char* const row = room_for(kRowRoom + place_text_.size() + longest_flag_);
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
  // Masking keeps any flag value inside the 16 entries.
  const FlagText& flag = flag_texts_[record.flags & (flag_texts_.size() - 1)];
  if (flag.text.size() <= sizeof flag.names) [[likely]] {
    std::memcpy(p, flag.names, sizeof flag.names);
    // All 64 bytes are copied, but the pointer moves only by the text's length, and later writes
    // overwrite the rest.
    p += flag.text.size();
  } else {
    p = put_text(flag.text, p);
  }
  *p++ = ',';
  if (place_text_.size() <= sizeof place_copy_) [[likely]] {
    // All 32 bytes are copied, but the pointer moves only by the text's length.
    std::memcpy(p, place_copy_, sizeof place_copy_);
    p += place_text_.size();
  } else {
    p = put_text(place_text_, p);
  }
  p = put_integer(record.day_file_line, p);
  *p++ = ',';
  char* const primary = p;
  p = put_integer(record.primary_line, p);
  *p++ = ',';
  // For equal lines, the digits just written, without their comma, are copied instead of formatted
  // again: 4001 gives length 4 and the field 4001,4001.
  if (record.secondary_line == record.primary_line) {
    // Both records of a pair are on the same line of their files.
    const std::size_t length = static_cast<std::size_t>(p - 1 - primary);
    std::memmove(p, primary, length);
    p += length;
  } else {
    p = put_integer(record.secondary_line, p);
  }
  if (with_position_) {
    *p++ = ',';
    p = put_value(record.latitude, 7, p);
    *p++ = ',';
    p = put_value(record.longitude, 7, p);
  }
  *p++ = '\r';
  *p++ = '\n';
  // Advances by the row's real length, not the room asked for.
  used_ += static_cast<std::size_t>(p - row);
  return failure_;
}

ExportOutcome CsvExport::write_out() {
  // After a failure nothing more is written, but used_ is still reset so the block can be reused.
  if (!failure_ && used_ != 0 && std::fwrite(block_.get(), 1, used_, out_) != used_) {
    failure_ = ExportError{std::string("cannot write the CSV file: ") + std::strerror(errno)};
  }
  written_ += static_cast<std::int64_t>(used_);
  // Each time another kWriteBackEvery bytes have been handed over, write_back_step() gets the
  // start of the range asked for before, the start of the new range and the end, and both marks
  // move forward.
  if (!failure_ && written_ - write_back_from_ >= static_cast<std::int64_t>(kWriteBackEvery)) {
    write_back_step(out_, wait_from_, write_back_from_, written_);
    wait_from_ = write_back_from_;
    write_back_from_ = written_;
  }
  used_ = 0;
  return failure_;
}

ExportOutcome CsvExport::finish() {
  // A failure from write_out() is returned before any flush.
  if (write_out()) return failure_;
  // ferror() checks the stream's error indicator, which any earlier failed write has set.
  if (std::fflush(out_) != 0 || std::ferror(out_)) {
    failure_ = ExportError{std::string("cannot write the CSV file: ") + std::strerror(errno)};
  } else {
    // Write-back of everything is requested only after a successful flush.
    write_back_now(out_);
  }
  return failure_;
}

}  // namespace corvane::audit::exports
