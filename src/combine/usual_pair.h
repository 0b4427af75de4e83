// The five numbers of a record pair, read in one pass when the pair has the
// usual shape. Every other pair is read field by field (combine/hour.cc),
// which stays the reference.
#ifndef CORVANE_COMBINE_USUAL_PAIR_H_
#define CORVANE_COMBINE_USUAL_PAIR_H_

#include <cstdint>

#include "combine/stream_record.h"
#include "kernels/pair_reading.h"

namespace corvane {

// A pair's numbers in the order the day line takes them.
struct PairFields {
  NumberPair stamps;  // the primary's, the secondary's
  NumberPair values;  // secondary field 2, primary field 9
  double primary_field8;
};

// Where the primary line read last had its commas up to its 7th: a line with
// the same ones there has its 7th there too. All zero: as a line without commas.
struct CommaPrefix {
  std::uint64_t after = 0;            // the columns after that line's 7th comma
  std::uint64_t commas_or_after = 0;  // its commas, with `after`
  std::uint64_t before = 0;           // its first 6 commas
};

// The usual pair: columns 1-7 of both lines digits; at least 11 commas that
// count in the primary line's first 64 columns and 2 in the secondary's;
// primary fields 8 and 9 and secondary field 2 each of 6 characters or fewer
// and a number (in one step when each is one to four digits, a point and a
// digit, or shorter: a point and a digit, one digit, or nothing). For it: both lines scanned into the table, `fields` as reading field by
// field gives them (stamp_in_hour of read_record_times, the windows of
// scan_primary_line and scan_secondary_line read by read_value_field), and
// true. For any other pair false, with the table as it was.
// `prefix` is kept from one call to the next.
bool read_usual_pair(const char* primary, LineCommas primary_commas, const char* secondary,
                     LineCommas secondary_commas, const HourStamps& hour, CommaTable& table, CommaPrefix& prefix,
                     PairFields& fields);

}  // namespace corvane

#endif  // CORVANE_COMBINE_USUAL_PAIR_H_
