// What the audit knows of one combined hour once it is over: both streams'
// record times, the hour's pairs and where they go in the day file.
#ifndef CORVANE_AUDIT_HOUR_HOUR_FACTS_H_
#define CORVANE_AUDIT_HOUR_HOUR_FACTS_H_

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::audit {

enum class HourStream : std::uint8_t { primary, secondary };

// One stream's hourly file and the stamp of each of its data records, paired
// or not (read_record_stamps): record k (from 0) is on line k + 2, NaN when
// its time is not a number.
struct StreamRecords {
  std::string file;
  std::vector<double> stamps;
};

// Pair `pair` (from 1) joins the records on line pair + 1 of both files.
struct PairStamps {
  std::int32_t pair;
  double primary;
  double secondary;
};

struct HourFacts {
  StreamRecords primary;
  StreamRecords secondary;
  std::vector<PairStamps> pairs;         // in order, as the hour gave them
  std::int64_t first_day_file_line = 1;  // the day-file line of pair 1
  double max_skew_s = 1.0;               // a pair further apart is misaligned
};

inline const StreamRecords& records_of(const HourFacts& facts, HourStream stream) {
  return stream == HourStream::primary ? facts.primary : facts.secondary;
}

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_HOUR_HOUR_FACTS_H_
