// The reads of the pair loop, inline where they are used: a marked line,
// and the usual pair of them under both guards at once.
#ifndef CORVANE_FILES_CONNECTION_INL_H_
#define CORVANE_FILES_CONNECTION_INL_H_

#include <cstddef>

#include "files/connection.h"
#include "files/connection_table.h"
#include "files/padded_line.h"

namespace corvane {

namespace connection_detail {
// read_marked_line by way of the connection's checks: for a line the pass
// does not take, and every failure.
ReadResult read_marked_line_generally(Connection* slot, int number, char* field, std::size_t length, char mark,
                                      ByteMarks* marks, Recovery recovery);
}  // namespace connection_detail

// read_text_line on `number` through its slot (connection_slot(number), once
// the number has been opened), into a padded field (kPaddedFieldRoom bytes,
// `length` from 16 to 96), also giving where `mark` stands in the filled
// field's first `reach` bytes.
inline ReadResult read_marked_line(Connection& slot, int number, char* field, std::size_t length, char mark,
                                   std::size_t reach, ByteMarks* marks, Recovery recovery) {
  // The usual line: the pass alone, under the connection's guard. It takes
  // a line only from pending bytes, and a connection that is not connected
  // has none (release() empties its buffer): the general way then finds it
  // not connected. Marks past the reach are dropped at once, so that they
  // are not made.
  ByteMarks found;
  slot.in_use.lock();
  if (padded_line_in_pass(slot.lines, field, length, mark, &found)) [[likely]] {
    slot.in_use.unlock();
    *marks = marks_below(found, reach);
    return ReadResult::line;
  }
  slot.in_use.unlock();
  // Its own marks: the pass's then stay in registers once inlined.
  ByteMarks general = {0, 0};
  const ReadResult result =
      connection_detail::read_marked_line_generally(&slot, number, field, length, mark, &general, recovery);
  *marks = marks_below(general, reach);
  return result;
}

// The arguments of one read_marked_line.
struct MarkedRead {
  Connection& slot;
  int number;
  char* field;
  std::size_t length;
  char mark;
  std::size_t reach;
  ByteMarks* marks;
};

// What read_marked_lines found: both lines (`both_other_length` when the
// pass took one of them of another length than the usual one), or which
// read of the two found no line.
enum class PairRead { both, both_other_length, first_ended, second_ended };

// read_marked_line of `first`, then of `second` when the first gave a line,
// on two different connections: the usual pair under both guards at once,
// with the line pass for `kLengths`. Inlined in every build: the pair
// loop's one call.
template <LineLengths kLengths = LineLengths::usual>
[[gnu::always_inline]] inline PairRead read_marked_lines(const MarkedRead& first, const MarkedRead& second,
                                                         Recovery recovery) {
  // Both guards marked held with one look at the end of the run; each pass
  // works only on its own connection. The first line's marks are stored
  // once the second line is read too, so that they stay in registers until
  // then.
  ByteMarks first_found;
  first.slot.in_use.lock_with(second.slot.in_use);
  const PassTaken first_taken =
      padded_line_in_pass_of<kLengths>(first.slot.lines, first.field, first.length, first.mark, &first_found);
  if (first_taken != PassTaken::none) [[likely]] {
    if constexpr (kLengths == LineLengths::usual) {
      // The usual loop leaves after this pair: the second line as a single
      // read, out of the usual path.
      if (first_taken == PassTaken::other_length) [[unlikely]] {
        second.slot.in_use.unlock();
        first.slot.in_use.unlock();
        *first.marks = marks_below(first_found, first.reach);
        if (read_marked_line(second.slot, second.number, second.field, second.length, second.mark, second.reach,
                             second.marks, recovery) != ReadResult::line)
          return PairRead::second_ended;
        return PairRead::both_other_length;
      }
    }
    ByteMarks second_found;
    const PassTaken second_taken =
        padded_line_in_pass_of<kLengths>(second.slot.lines, second.field, second.length, second.mark, &second_found);
    if (second_taken != PassTaken::none) [[likely]] {
      second.slot.in_use.unlock();
      first.slot.in_use.unlock();
      *first.marks = marks_below(first_found, first.reach);
      *second.marks = marks_below(second_found, second.reach);
      return ((first_taken == PassTaken::other_length) | (second_taken == PassTaken::other_length))
                 ? PairRead::both_other_length
                 : PairRead::both;
    }
    second.slot.in_use.unlock();
    first.slot.in_use.unlock();
    *first.marks = marks_below(first_found, first.reach);
    if (read_marked_line(second.slot, second.number, second.field, second.length, second.mark, second.reach,
                         second.marks, recovery) != ReadResult::line)
      return PairRead::second_ended;
    return first_taken == PassTaken::other_length ? PairRead::both_other_length : PairRead::both;
  }
  second.slot.in_use.unlock();
  first.slot.in_use.unlock();
  if (read_marked_line(first.slot, first.number, first.field, first.length, first.mark, first.reach, first.marks,
                       recovery) != ReadResult::line)
    return PairRead::first_ended;
  if (read_marked_line(second.slot, second.number, second.field, second.length, second.mark, second.reach,
                       second.marks, recovery) != ReadResult::line)
    return PairRead::second_ended;
  return PairRead::both;
}

}  // namespace corvane

#endif  // CORVANE_FILES_CONNECTION_INL_H_
