// One hour paired again from copies in memory (replay_hour), with some lines
// of one file left out, against the run's pairing over files that are
// without those lines: the same result, pairs and comma table; and every
// paired record's stamp as read_record_stamps gives it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <string>
#include <vector>

#include "combine/hour.h"
#include "combine/record_stamps.h"
#include "combine/replay_hour.h"
#include "combine/run_observer.h"
#include "harness.h"

using namespace corvane;
using namespace corvane::fuzz;

namespace {

// Keeps each pair the walk reports, in order, so the run and the replay can be compared pair by
// pair. Every other event is ignored.
class PairLog final : public RunObserver {
 public:
  std::vector<PairObservation> pairs;
  void day_begins(std::int32_t, std::string_view, int) override {}
  void hour_skipped(std::int32_t, int, int, int, std::string_view) override {}
  void pair(const PairObservation& pair) override { pairs.push_back(pair); }
  void hour_combined(std::int32_t, int, const HourResult&) override {}
  void day_ends(std::int32_t) override {}
};

// Bitwise equality, so two NaNs with the same bits match and +0.0 differs from -0.0, unlike ==.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool same_pair(const PairObservation& a, const PairObservation& b) {
  // Each day column is reached through its member pointer, so every value the day line carries is
  // compared.
  for (const DayColumn& c : kDayColumns)
    if (!same_bits(a.values.*c.value, b.values.*c.value)) return false;
  return a.pair == b.pair && a.stale_secondary_field2 == b.stale_secondary_field2 &&
         a.stale_primary_field9 == b.stale_primary_field9 && a.stale_primary_field8 == b.stale_primary_field8;
}

// The bytes without lines first to last (from 1), each line with its line feed.
std::string cut_lines(const std::string& bytes, std::int32_t first, std::int32_t last) {
  std::string kept;
  std::int32_t line = 1;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t feed = bytes.find('\n', start);
    std::size_t end = feed == std::string::npos ? bytes.size() : feed + 1;
    if (line < first || line > last) kept.append(bytes, start, end - start);
    ++line;
    start = end;
  }
  return kept;
}

// The same start for every input: commas in columns 7 to 17.
PairingState primed_state() {
  // Both the run and the replay start from this state, so any difference in the comma table comes
  // from the hour alone.
  PairingState state = {};
  CommaTable::Entries entries;
  for (std::size_t k = 0; k < entries.size(); ++k) entries[k] = static_cast<std::int32_t>(7 + k);
  state.commas = CommaTable(entries);
  return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TestHost& host = memory_host();
  FuzzedDataProvider provider(data, size);
  const std::int32_t day = provider.ConsumeIntegral<std::int32_t>();
  LeftOut left_out;
  // Connection 0 leaves nothing out. The other values name the file whose lines are dropped.
  left_out.connection = provider.ConsumeIntegralInRange<int>(0, 2);
  left_out.first_line = provider.ConsumeIntegralInRange<std::int32_t>(0, 60);
  // The added -1 can give last < first, an empty range, which also leaves nothing out.
  left_out.last_line = left_out.first_line + provider.ConsumeIntegralInRange<std::int32_t>(-1, 60);
  const std::string primary = provider.ConsumeRandomLengthString(size);
  const std::string secondary = provider.ConsumeRemainingBytesAsString();

  const bool cuts = left_out.connection != 0 && left_out.first_line >= 1 && left_out.last_line >= left_out.first_line;
  std::string cut_primary = primary;
  std::string cut_secondary = secondary;
  if (cuts) {
    std::string& cut = left_out.connection == kPrimaryConnection ? cut_primary : cut_secondary;
    cut = cut_lines(cut, left_out.first_line, left_out.last_line);
    const std::string& whole = left_out.connection == kPrimaryConnection ? primary : secondary;
    // The library's own line remover must agree with the local cut_lines before the two pairings
    // are compared.
    if (without_lines(whole, left_out.first_line, left_out.last_line) != cut) finding("lines left out differ");
  }
  // Whole reads, as a file on disk gives them (a short read ends a line).
  host.add("p.p01", cut_primary);
  host.add("s.p02", cut_secondary);

  PairingState run_state = primed_state();
  PairLog run;
  HourResult by_run = {};
  run_input({}, [&] {
    if (open_connection(kPrimaryConnection, "p.p01", "old", Recovery::returned) != 0 ||
        open_connection(kSecondaryConnection, "s.p02", "old", Recovery::returned) != 0)
      finding("hourly open failed");
    by_run = process_hour(run_state, day, &run);
  });
  if (cuts && by_run.ended_by == HourEnd::stopped && by_run.stop.connection == left_out.connection &&
      by_run.stop.line >= left_out.first_line)
    by_run.stop.line += left_out.last_line - left_out.first_line + 1;

  PairingState replay_state = primed_state();
  PairLog replay;
  HourResult by_replay = {};
  // The replay gets the whole texts and the range to leave out, and reports to its own log.
  run_input({}, [&] { by_replay = replay_hour(replay_state, day, {primary, secondary}, left_out, replay); });

  if (by_run.ended_by != by_replay.ended_by || by_run.pairs != by_replay.pairs ||
      by_run.stop.condition != by_replay.stop.condition || by_run.stop.connection != by_replay.stop.connection ||
      by_run.stop.line != by_replay.stop.line || by_run.stop.column != by_replay.stop.column)
    finding("replayed hour ends otherwise");
  if (run.pairs.size() != replay.pairs.size()) finding("replayed pair count differs");
  for (std::size_t k = 0; k < run.pairs.size(); ++k)
    if (!same_pair(run.pairs[k], replay.pairs[k])) finding("replayed pair differs", std::to_string(k + 1));
  if (run_state.commas.entries() != replay_state.commas.entries()) finding("replayed comma table differs");
  // Reading an hour, pairing included, must not change its files.
  if (host.bytes_of("p.p01") != cut_primary || host.bytes_of("s.p02") != cut_secondary)
    finding("hourly file changed");

  HourRecordStamps stamps;
  run_input({}, [&] { stamps = read_record_stamps(day, {cut_primary, cut_secondary}); });
  for (const PairObservation& pair : run.pairs) {
    // Pair numbers start at 1, and pair k uses record k of each file, so its stamp is at index
    // k-1.
    const std::size_t k = static_cast<std::size_t>(pair.pair) - 1;
    if (k >= stamps.primary.size() || k >= stamps.secondary.size() ||
        !same_bits(stamps.primary[k], pair.values.primary_stamp) ||
        !same_bits(stamps.secondary[k], pair.values.secondary_stamp))
      finding("record stamp differs from its pair's", std::to_string(pair.pair));
  }
  for (const auto& [bytes, count] : {std::pair{&cut_primary, stamps.primary.size()},
                                     std::pair{&cut_secondary, stamps.secondary.size()}}) {
    const std::size_t lines = whole_file_lines(*bytes).size();
    // A file's first line is not a record, so n lines hold n-1 records, and an empty file holds
    // none.
    if (count != (lines == 0 ? 0 : lines - 1)) finding("record count differs", std::to_string(count));
  }
  return 0;
}
