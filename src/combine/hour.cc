#include "combine/hour.h"

#include "combine/day_line.h"
#include "combine/stream_record.h"
#include "combine/time_stamp.h"
#include "files/connection.h"
#include "files/diagnostics.h"
#include "fields/numeric_input.h"

namespace corvane {
namespace {

constexpr int kPairLimit = 4000;

// Run-long state, reused for every pair. The comma table is shared by both
// streams and never cleared: a line with fewer commas reads its fields
// between columns that earlier scans left behind.
char primary_line[kRecordLength];
char secondary_line[kRecordLength];
CommaTable commas = {};

bool read_record(int connection, char* line) {
  return read_text_line(connection, line, kRecordLength, Recovery::returned) == ReadResult::line;
}

}  // namespace

// The functions that run for every record pair are marked hot: the compiler
// keeps them together, so that a pair runs through few pages of code.
[[gnu::hot]] void process_hour(std::int32_t day) {
  read_text_line(kPrimaryConnection, primary_line, kRecordLength, Recovery::none);
  read_text_line(kSecondaryConnection, secondary_line, kRecordLength, Recovery::none);
  const HeaderTime primary_header = read_header_time(primary_line);
  const HeaderTime secondary_header = read_header_time(secondary_line);
  if (!primary_header.valid || !secondary_header.valid) fail_internal_read();

  for (int pair = 0; pair < kPairLimit; ++pair) {
    if (!read_record(kPrimaryConnection, primary_line)) return;
    // The end of the secondary file drops the primary record just read.
    if (!read_record(kSecondaryConnection, secondary_line)) return;
    const RecordTime primary_time = read_record_time(primary_line);
    const RecordTime secondary_time = read_record_time(secondary_line);
    const double primary_stamp = time_stamp(day, primary_header.hour, primary_header.minute,
                                            primary_time.minute_offset, primary_time.milliseconds);
    const double secondary_stamp = time_stamp(day, secondary_header.hour, secondary_header.minute,
                                              secondary_time.minute_offset, secondary_time.milliseconds);
    scan_commas(primary_line, commas);
    const RealField primary_field8 = read_real_field(comma_field_window(primary_line, commas, 7));
    const RealField primary_field9 = read_real_field(comma_field_window(primary_line, commas, 8));
    scan_commas(secondary_line, commas);
    const RealField secondary_field2 = read_real_field(comma_field_window(secondary_line, commas, 1));
    // A number that cannot be read ends the run before the pair's line.
    if (!(primary_time.valid & secondary_time.valid & primary_field8.valid & primary_field9.valid &
          secondary_field2.valid))
      fail_internal_read();
    write_day_line(primary_stamp, secondary_stamp, secondary_field2.value, primary_field9.value,
                   primary_field8.value);
  }
}

}  // namespace corvane
