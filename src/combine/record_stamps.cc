/*
 * Computes a time stamp for each data record of an hour's two files, reading them through
 * connections 1 and 2 as the pairing does. read_record_stamps holds the copy on those connections
 * while stamps_of reads the primary file, then the secondary one: the header first, for the hour's
 * start and minute, then one stamp per record line.
 */
#include "combine/record_stamps.h"

#include <limits>

#include "combine/stream_record.h"
#include "combine/time_stamp.h"
#include "files/connection.h"
#include "files/connection_numbers.h"
#include "files/padded_line.h"

namespace corvane {
namespace {

std::vector<double> stamps_of(int connection, std::int32_t day) {
  std::vector<double> stamps;
  char line[kPaddedFieldRoom];
  if (read_text_line(connection, line, kRecordLength, Recovery::returned) != ReadResult::line) return stamps;
  const HeaderTime header = read_header_time(line);
  const double start = hour_start(day, header.hour);
  while (read_text_line(connection, line, kRecordLength, Recovery::returned) == ReadResult::line) {
    const RecordTime time = read_record_time(line);
    // A record's minute offset counts from the header's minute, and one invalid time in either the
    // header or the record gives NaN.
    stamps.push_back(header.valid && time.valid
                         ? stamp_in_hour(start, header.minute + time.minute_offset, time.milliseconds)
                         : std::numeric_limits<double>::quiet_NaN());
  }
  return stamps;
}

}  // namespace

HourRecordStamps read_record_stamps(std::int32_t day, const HourCopy& copy) {
  HourCopyOnConnections on_connections(copy);
  HourRecordStamps stamps;
  stamps.primary = stamps_of(kPrimaryConnection, day);
  stamps.secondary = stamps_of(kSecondaryConnection, day);
  return stamps;
}

}  // namespace corvane
