#include "combine/hour.h"

#include "combine/day_line-inl.h"
#include "combine/general_pair-inl.h"
#include "combine/run_observer.h"
#include "combine/stream_record.h"
#include "combine/time_stamp.h"
#include "combine/usual_pair-inl.h"
#include "files/condition.h"
#include "files/connection-inl.h"
#include "fields/numeric_input.h"

namespace corvane {
namespace {

bool read_record(int connection, char* line) {
  return read_text_line(connection, line, kRecordLength, Recovery::returned) == ReadResult::line;
}

// The two data records of a pair, with the columns of their commas that
// count in their first 64 columns only: all that the usual pair's reading
// looks at (the table marks the secondary's others when it is read). Other
// readings mark the secondary's others first (whole_secondary_commas).
struct PairLines {
  char* primary;
  char* secondary;
};
template <LineLengths kLengths>
[[gnu::always_inline]] inline PairRead read_records(Connection& primary_slot, Connection& secondary_slot,
                                                    PairLines lines, LineCommas* primary_commas,
                                                    LineCommas* secondary_commas) {
  ByteMarks primary_marks;
  ByteMarks secondary_marks;
  const PairRead read = read_marked_lines<kLengths>(
      {primary_slot, kPrimaryConnection, lines.primary, kRecordLength, ',', 64, &primary_marks},
      {secondary_slot, kSecondaryConnection, lines.secondary, kRecordLength, ',', 64, &secondary_marks},
      Recovery::returned);
  *primary_commas = counted_commas({primary_marks.low, primary_marks.high});
  *secondary_commas = counted_commas({secondary_marks.low, secondary_marks.high});
  return read;
}

HourResult ended(HourEnd end, int pairs) { return {end, static_cast<std::int32_t>(pairs), {}}; }

HourResult stopped(int pairs, int condition, int connection, std::int32_t line) {
  HourResult result = ended(HourEnd::stopped, pairs);
  result.stop.condition = condition;
  result.stop.connection = connection;
  result.stop.line = line;
  return result;
}

// A field of `line` (on `connection`) that is not a number: the run ends there.
HourResult refused(int pairs, int connection, std::int32_t number, const char* line, FieldWindow field, int width) {
  HourResult result = stopped(pairs, kConversionError, connection, number);
  result.stop.field = field_reach(field, width);
  result.stop.column = static_cast<int>(field.start - line) + 1;
  return result;
}

// Which header field was refused: the first in the order they are read.
[[gnu::noinline, gnu::cold]] HourResult refused_in_header(const PairingState& state) {
  const FieldWindow primary = refused_header_field(state.primary_line);
  if (primary.start != nullptr) return refused(0, kPrimaryConnection, 1, state.primary_line, primary, primary.length);
  const FieldWindow secondary = refused_header_field(state.secondary_line);
  return refused(0, kSecondaryConnection, 1, state.secondary_line, secondary, secondary.length);
}

// Which field of pair `pair` (from 0) was refused: the first in the order
// they are read, the two record times first, then the three values.
HourResult refused_in_pair(const PairingState& state, int pair, FieldWindow field8, bool valid8, FieldWindow field9,
                           bool valid9) {
  const std::int32_t line = pair + 2;
  const FieldWindow primary_time = refused_record_time_field(state.primary_line);
  if (primary_time.start != nullptr)
    return refused(pair, kPrimaryConnection, line, state.primary_line, primary_time, primary_time.length);
  const FieldWindow secondary_time = refused_record_time_field(state.secondary_line);
  if (secondary_time.start != nullptr)
    return refused(pair, kSecondaryConnection, line, state.secondary_line, secondary_time, secondary_time.length);
  if (!valid8) return refused(pair, kPrimaryConnection, line, state.primary_line, field8, kValueFieldWidth);
  if (!valid9) return refused(pair, kPrimaryConnection, line, state.primary_line, field9, kValueFieldWidth);
  // The table is as the secondary line's scan left it: its window again.
  const FieldWindow field2 = comma_field_window(state.secondary_line, state.commas, 1);
  return refused(pair, kSecondaryConnection, line, state.secondary_line, field2, kValueFieldWidth);
}

// A pair that read_usual_pair leaves, read field by field: the times, the
// primary line's scan and fields 8 and 9, the secondary's scan and field 2.
// False, with the hour's end in `refusal`, when a field is not a number.
[[gnu::noinline, gnu::cold]] bool read_pair_fields(PairingState& state, const HourStamps& hour,
                                                   LineCommas primary_commas, LineCommas secondary_commas, int pair,
                                                   DayValues& values, HourResult& refusal) {
  const RecordTimes times = read_record_times(state.primary_line, state.secondary_line);
  const PrimaryWindows primary_fields = scan_primary_line(state.primary_line, primary_commas, state.commas);
  static_assert(kValueFieldWidth == 6);
  const RealFieldPair primary_values = read_value_fields(primary_fields.field8, primary_fields.field9);
  const FieldWindow field2 = scan_secondary_line(state.secondary_line, secondary_commas, state.commas);
  const RealField secondary_field2 = read_value_field(field2, kValueFieldWidth);
  // A number that cannot be read ends the hour, and the run, before the pair's line.
  if (!(times.first.valid & times.second.valid & primary_values.first.valid & primary_values.second.valid &
        secondary_field2.valid)) {
    refusal = refused_in_pair(state, pair, primary_fields.field8, primary_values.first.valid, primary_fields.field9,
                              primary_values.second.valid);
    return false;
  }
  values.primary_stamp = stamp_in_hour(hour.primary_start, hour.primary_minute + times.first.minute_offset,
                                       times.first.milliseconds);
  values.secondary_stamp = stamp_in_hour(hour.secondary_start, hour.secondary_minute + times.second.minute_offset,
                                         times.second.milliseconds);
  values.secondary_field2 = secondary_field2.value;
  values.primary_field9 = primary_values.second.value;
  values.primary_field8 = primary_values.first.value;
  return true;
}

// A pair that read_usual_pair leaves: in one pass when read_general_pair
// takes it, otherwise field by field.
[[gnu::noinline, gnu::cold]] bool read_other_pair(PairingState& state, const HourStamps& hour,
                                                  LineCommas primary_commas, LineCommas secondary_commas, int pair,
                                                  DayValues& values, HourResult& refusal) {
  if (read_general_pair(state.primary_line, primary_commas, state.secondary_line, secondary_commas, hour,
                        state.commas, values))
    return true;
  return read_pair_fields(state, hour, primary_commas, secondary_commas, pair, values, refusal);
}

// Field k+1 of a line read between entries that its own scan of `stored`
// commas did not reach.
bool stale(int stored, int k) { return stored < k + 1; }

// Out of line and cold, so that the pair loop stays as small as it is
// without an observer.
[[gnu::noinline, gnu::cold]] void tell_pair(RunObserver& observer, const PairingState& state, int pair,
                                            const DayValues& values) {
  const int primary_commas = stored_commas(state.primary_line);
  const int secondary_commas = stored_commas(state.secondary_line);
  observer.pair({pair, values,
                 stale(secondary_commas, 1), stale(primary_commas, 8), stale(primary_commas, 7),
                 {state.primary_line, kRecordLength}});
}

// The secondary's commas that count with those past its first 64 columns.
[[gnu::noinline]] LineCommas whole_secondary_commas(const PairingState& state, LineCommas low) {
  return {low.low, find_commas(state.secondary_line).high};
}

// A pair whose lines are read: its day line written (or the observer told),
// and true; false with the hour's end in `refusal` when a field is not a
// number.
template <bool kObserved>
[[gnu::always_inline]] inline bool combine_pair(PairingState& state, const HourStamps& hour_stamps,
                                                LineCommas primary_commas, LineCommas secondary_commas, int pair,
                                                RunObserver* observer, HourResult& refusal) {
  DayValues values;
  if (!read_usual_pair(state.primary_line, primary_commas, state.secondary_line, secondary_commas, hour_stamps,
                       state.commas, state.primary_prefix, values)) [[unlikely]] {
    // Into a copy, so that `values` can stay in registers.
    DayValues by_fields;
    if (!read_other_pair(state, hour_stamps, primary_commas, whole_secondary_commas(state, secondary_commas), pair,
                         by_fields, refusal))
      return false;
    values = by_fields;
  }
  if constexpr (kObserved) {
    tell_pair(*observer, state, pair + 1, values);
  } else {
    write_day_line(values);
  }
  return true;
}

// combine_pair out of line: for the pair after which the loop changes.
template <bool kObserved>
[[gnu::noinline]] bool combine_pair_out_of_line(PairingState& state, const HourStamps& hour_stamps,
                                                LineCommas primary_commas, LineCommas secondary_commas, int pair,
                                                RunObserver* observer, HourResult& refusal) {
  return combine_pair<kObserved>(state, hour_stamps, primary_commas, secondary_commas, pair, observer, refusal);
}

// Where a run of pairs stopped: at the hour's end (`end` set), or after the
// pair that showed lines of other lengths than the run's loop expects.
struct PairRunEnd {
  bool hour_ended;
  int next_pair;
  HourResult end;
};

// The pairs in a row whose lines are both of the usual length after which
// the loop for any length leaves: lines of varying lengths would otherwise
// change loops at nearly every pair.
inline constexpr int kUsualPairsToLeave = 64;

// The pairs from `pair` on, with the line pass for `kLengths`, while their
// lines are of those lengths: the usual loop leaves at the first pair with a
// line of another length, the loop for any length after kUsualPairsToLeave
// pairs in a row whose lines are both of the usual length. Each its own
// function, so that the usual loop's code and registers are as they would
// be alone.
template <bool kObserved, LineLengths kLengths>
[[gnu::hot, gnu::noinline]] PairRunEnd pair_run(PairingState& state, HourStamps hour_stamps, int pair,
                                                RunObserver* observer) {
  char* const primary_line = state.primary_line;
  char* const secondary_line = state.secondary_line;
  // The lines that make the loop change.
  constexpr PairRead kOtherRun = kLengths == LineLengths::usual ? PairRead::both_other_length : PairRead::both;
  // Both slots stay theirs for the run: looked up once an hour. The header
  // reads went through both, so both are there.
  Connection& primary_slot = *connection_slot(kPrimaryConnection);
  Connection& secondary_slot = *connection_slot(kSecondaryConnection);
  HourResult refusal;
  int usual_pairs = 0;  // in a row, in the loop for any length
  for (; pair < kPairLimit; ++pair) {
    // The slots as values the compiler cannot carry from one pair to the
    // next: their fields' places are then taken from them, not kept apart.
    Connection* primary = &primary_slot;
    Connection* secondary = &secondary_slot;
    asm("" : "+r"(primary), "+r"(secondary));
    LineCommas primary_commas;
    LineCommas secondary_commas;
    const PairRead read = read_records<kLengths>(*primary, *secondary, {primary_line, secondary_line},
                                                 &primary_commas, &secondary_commas);
    if (read == PairRead::first_ended) [[unlikely]]
      return {true, pair, ended(HourEnd::primary_end, pair)};
    // The end of the secondary file drops the primary record just read.
    if (read == PairRead::second_ended) [[unlikely]]
      return {true, pair, ended(HourEnd::secondary_end, pair)};
    bool leave = read == kOtherRun;
    if constexpr (kLengths == LineLengths::any) {
      usual_pairs = leave ? usual_pairs + 1 : 0;
      leave = usual_pairs == kUsualPairsToLeave;
    }
    if (leave) [[unlikely]] {
      if (!combine_pair_out_of_line<kObserved>(state, hour_stamps, primary_commas, secondary_commas, pair, observer,
                                               refusal))
        return {true, pair, refusal};
      return {false, pair + 1, {}};
    }
    if (!combine_pair<kObserved>(state, hour_stamps, primary_commas, secondary_commas, pair, observer, refusal))
      return {true, pair, refusal};
  }
  return {true, kPairLimit, ended(HourEnd::pair_limit, kPairLimit)};
}

// process_hour with an observer (kObserved) or without one: two loops, so
// that the one without tests nothing for it in any build.
template <bool kObserved>
HourResult pair_hour(PairingState& state, std::int32_t day, RunObserver* observer) {
  char* const primary_line = state.primary_line;
  char* const secondary_line = state.secondary_line;
  // The primary header is read first: an empty primary file stops the hour
  // before the secondary one is looked at.
  if (!read_record(kPrimaryConnection, primary_line)) return stopped(0, kEndOfFileDuringRead, kPrimaryConnection, 1);
  if (!read_record(kSecondaryConnection, secondary_line))
    return stopped(0, kEndOfFileDuringRead, kSecondaryConnection, 1);
  const HeaderTime primary_header = read_header_time(primary_line);
  const HeaderTime secondary_header = read_header_time(secondary_line);
  if (!(primary_header.valid & secondary_header.valid)) [[unlikely]]
    return refused_in_header(state);
  const HourStamps hour_stamps = {hour_start(day, primary_header.hour), hour_start(day, secondary_header.hour),
                                   primary_header.minute, secondary_header.minute};
  // The usual loop, and the one for lines of other lengths while they last.
  PairRunEnd run = {false, 0, {}};
  for (;;) {
    run = pair_run<kObserved, LineLengths::usual>(state, hour_stamps, run.next_pair, observer);
    if (run.hour_ended) return run.end;
    run = pair_run<kObserved, LineLengths::any>(state, hour_stamps, run.next_pair, observer);
    if (run.hour_ended) return run.end;
  }
}

// The functions that run for every record pair are marked hot: the compiler
// keeps them together, so that a pair runs through few pages of code.
[[gnu::hot, gnu::noinline]] HourResult pair_hour_unobserved(PairingState& state, std::int32_t day) {
  return pair_hour<false>(state, day, nullptr);
}

[[gnu::noinline]] HourResult pair_hour_observed(PairingState& state, std::int32_t day, RunObserver* observer) {
  return pair_hour<true>(state, day, observer);
}

}  // namespace

HourResult process_hour(PairingState& state, std::int32_t day, RunObserver* observer) {
  return observer == nullptr ? pair_hour_unobserved(state, day) : pair_hour_observed(state, day, observer);
}

}  // namespace corvane
