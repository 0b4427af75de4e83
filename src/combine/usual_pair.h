// The five numbers of a record pair, read in one pass when the pair has the
// usual shape. Every other pair is read field by field (combine/hour.cc),
// which stays the reference.
#ifndef CORVANE_COMBINE_USUAL_PAIR_H_
#define CORVANE_COMBINE_USUAL_PAIR_H_

#include <cstdint>

#include "combine/stream_record.h"
#include "kernels/pair_reading.h"

namespace corvane {

// Where the primary line read last had its first 6 commas: a line with the
// same columns up to its 6th comma has those 6 there too. All zero: as a
// line without commas.
struct CommaPrefix {
  std::uint64_t after = 0;            // the columns after that line's 6th comma
  std::uint64_t commas_or_after = 0;  // its commas, with `after`
  std::uint64_t before = 0;           // its first 6 commas
};

}  // namespace corvane

#endif  // CORVANE_COMBINE_USUAL_PAIR_H_
