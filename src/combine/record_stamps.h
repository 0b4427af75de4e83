// The time stamp of every data record of an hour's two files, paired or
// not, read as the pairing reads them.
#ifndef CORVANE_COMBINE_RECORD_STAMPS_H_
#define CORVANE_COMBINE_RECORD_STAMPS_H_

#include <cstdint>
#include <vector>

#include "combine/hour_copy.h"

namespace corvane {

// Data record k (from 0) of a file is on its line k + 2. A record whose time
// is not a number, or any record of a file whose header time is not, has NaN;
// a file without a header has no records.
struct HourRecordStamps {
  std::vector<double> primary;
  std::vector<double> secondary;
};

// Reads the copy through connections 1 and 2, as replay_hour does (whatever
// those held is closed first, and both are closed afterwards).
HourRecordStamps read_record_stamps(std::int32_t day, const HourCopy& copy);

}  // namespace corvane

#endif  // CORVANE_COMBINE_RECORD_STAMPS_H_
