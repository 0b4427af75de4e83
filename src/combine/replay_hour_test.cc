// An hour paired again from copies in memory gives what the run's pairing
// gives over the same files, with the same state to start from.
#include "combine/replay_hour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "combine/record_stamps.h"
#include "combine/time_stamp.h"
#include "files/connection.h"
#include "files/connection_numbers.h"
#include "run/traversal.h"
#include "test_host.h"

namespace corvane {
namespace {

// The day every stamp is computed for; the walk test's file names carry it too.
constexpr std::int32_t kDay = 200;

// Takes the pairs down.
class PairLog final : public RunObserver {
 public:
  std::vector<PairObservation> pairs;
  void day_begins(std::int32_t, std::string_view, int) override {}
  void hour_skipped(std::int32_t, int, int, int, std::string_view) override {}
  void pair(const PairObservation& pair) override { pairs.push_back(pair); }
  void hour_combined(std::int32_t, int, const HourResult&) override {}
  void day_ends(std::int32_t) override {}
};

// A record `second` seconds into the hour; primary ones with fields 8 and 9,
// secondary ones with field 2.
std::string time_of(int second) {
  char text[16];
  // Two digits of minute and five of milliseconds fill the seven time columns of a record; second
  // 75 gives 0115000.
  std::snprintf(text, sizeof text, "%02d%05d", second / 60, second % 60 * 1000);
  return text;
}
// The default rest has nine commas, so field 8 is 12.5 and field 9 is -3.2; the secondary's field
// 2, between its first two commas, is 7.0.
std::string primary(int second, const std::string& rest = ",a,b,c,d,e,f,12.5,-3.2,x") { return time_of(second) + rest; }
std::string secondary(int second, const std::string& rest = ",7.0,y") { return time_of(second) + rest; }

std::string file_of(const std::vector<std::string>& lines) {
  std::string bytes;
  // Each line ends with CR LF; an empty list gives an empty file, as in the empty secondary file
  // shape.
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// Hour 00 in columns 10-11 and minute 00 in columns 13-14, where the header time is read.
const std::string kHeader = "HDR      00 00";

struct Shape {
  const char* name;
  std::vector<std::string> primary;
  std::vector<std::string> secondary;
  HourEnd end;
};

std::vector<std::string> records(int from, int to, std::string (*record)(int, const std::string&),
                                 const std::string& rest) {
  std::vector<std::string> lines;
  for (int s = from; s < to; ++s) lines.push_back(record(s, rest));
  return lines;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::string kP = ",a,b,c,d,e,f,12.5,-3.2,x";
const std::string kS = ",7.0,y";

std::vector<Shape> shapes() {
  const std::vector<std::string> h = {kHeader};
  return {
      {"usual", h + records(0, 30, primary, kP), h + records(0, 30, secondary, kS), HourEnd::primary_end},
      {"short secondary", h + records(0, 30, primary, kP), h + records(0, 20, secondary, kS), HourEnd::secondary_end},
      {"short primary", h + records(0, 12, primary, kP), h + records(0, 30, secondary, kS), HourEnd::primary_end},
      {"secondary gap", h + records(0, 30, primary, kP),
       h + records(0, 10, secondary, kS) + records(15, 30, secondary, kS), HourEnd::secondary_end},
      {"extra primary records",
       h + records(0, 10, primary, kP) + records(5, 10, primary, kP) + records(10, 30, primary, kP),
       h + records(0, 30, secondary, kS), HourEnd::secondary_end},
      {"pair limit", h + records(0, 4010, primary, kP), h + records(0, 4003, secondary, kS), HourEnd::pair_limit},
      // Seven commas and one: primary field 8 and secondary field 2 come from
      // the columns the start state and the other stream left.
      {"stale comma fields", h + records(0, 6, primary, ",a,b,c,d,e,f,1.5") + records(6, 9, primary, kP),
       h + records(0, 9, secondary, ",123456789"), HourEnd::primary_end},
      {"bad field stop", h + records(0, 10, primary, kP),
       h + records(0, 6, secondary, kS) + records(6, 7, secondary, ",7x0,y") + records(7, 10, secondary, kS),
       HourEnd::stopped},
      {"bad header", {"HDR      0x 00"}, h + records(0, 3, secondary, kS), HourEnd::stopped},
      {"empty secondary file", h + records(0, 3, primary, kP), {}, HourEnd::stopped},
  };
}

// A state as an earlier hour leaves it: entries of a line with many commas.
PairingState earlier_state() {
  PairingState state = {};
  // Eleven columns, one per entry, so a field that a short line lacks is read between these
  // columns.
  state.commas = CommaTable(CommaTable::Entries{8, 12, 16, 20, 24, 28, 32, 40, 47, 60, 70});
  return state;
}

// The run's own pairing of the two files, on connections 1 and 2 of `host`.
HourResult paired_by_the_run(TestHost& host, const Shape& shape, PairingState& state, PairLog& log) {
  host.add("p.p01", file_of(shape.primary));
  host.add("s.p02", file_of(shape.secondary));
  // Condition 0 means the file opened.
  EXPECT_EQ(open_connection(kPrimaryConnection, "p.p01", OpenStatus::old, Recovery::returned), 0);
  EXPECT_EQ(open_connection(kSecondaryConnection, "s.p02", OpenStatus::old, Recovery::returned), 0);
  // The run's files stay on connections 1 and 2 afterwards; a replay that follows must close them
  // first.
  return process_hour(state, kDay, &log);
}

void expect_same(const HourResult& a, const HourResult& b, const std::vector<PairObservation>& pa,
                 const std::vector<PairObservation>& pb) {
  EXPECT_EQ(a.ended_by, b.ended_by);
  EXPECT_EQ(a.pairs, b.pairs);
  EXPECT_EQ(a.stop.condition, b.stop.condition);
  EXPECT_EQ(a.stop.connection, b.stop.connection);
  EXPECT_EQ(a.stop.line, b.stop.line);
  EXPECT_EQ(a.stop.column, b.stop.column);
  // The stop fields point into different buffers, the host's file and the copy, so their text is
  // compared, with a null start counting as empty.
  EXPECT_EQ(std::string_view(a.stop.field.start ? a.stop.field.start : "", a.stop.field.start ? a.stop.field.length : 0),
            std::string_view(b.stop.field.start ? b.stop.field.start : "", b.stop.field.start ? b.stop.field.length : 0));
  // ASSERT leaves on a size mismatch before the loop indexes both lists; primary_line is not
  // compared because it is valid only during pair().
  ASSERT_EQ(pa.size(), pb.size());
  for (std::size_t k = 0; k < pa.size(); ++k) {
    const PairObservation& x = pa[k];
    const PairObservation& y = pb[k];
    EXPECT_EQ(x.pair, y.pair);
    EXPECT_EQ(x.values.primary_stamp, y.values.primary_stamp) << "pair " << x.pair;
    EXPECT_EQ(x.values.secondary_stamp, y.values.secondary_stamp) << "pair " << x.pair;
    EXPECT_EQ(x.values.secondary_field2, y.values.secondary_field2) << "pair " << x.pair;
    EXPECT_EQ(x.values.primary_field9, y.values.primary_field9) << "pair " << x.pair;
    EXPECT_EQ(x.values.primary_field8, y.values.primary_field8) << "pair " << x.pair;
    EXPECT_EQ(x.stale_secondary_field2, y.stale_secondary_field2) << "pair " << x.pair;
    EXPECT_EQ(x.stale_primary_field9, y.stale_primary_field9) << "pair " << x.pair;
    EXPECT_EQ(x.stale_primary_field8, y.stale_primary_field8) << "pair " << x.pair;
  }
}

TEST(ReplayHour, GivesThePairsOfTheRunOverEveryShapeOfHour) {
  for (const Shape& shape : shapes()) {
    SCOPED_TRACE(shape.name);
    TestHost host;
    ScopedHost scoped(&host);
    // The day file stays the walk's while the hour is replayed.
    open_connection(kDayConnection, "ship04200.dat", OpenStatus::unknown, Recovery::none);
    PairingState run_state = earlier_state();
    PairLog run;
    const HourResult by_run = paired_by_the_run(host, shape, run_state, run);

    // As the walk would call it: its own files still connected.
    PairingState replay_state = earlier_state();
    PairLog replay;
    const std::string p = file_of(shape.primary), s = file_of(shape.secondary);
    // An empty LeftOut has connection 0 and cuts nothing, so the replay reads the very bytes the
    // run read, over the run's still-open connections.
    const HourResult by_replay = replay_hour(replay_state, kDay, {p, s}, {}, replay);

    // Checks the shape itself, so agreement with a run that ended some other way does not pass
    // unnoticed.
    EXPECT_EQ(by_run.ended_by, shape.end);
    expect_same(by_run, by_replay, run.pairs, replay.pairs);
    // The comma table carries into the next hour, so the replay must leave it as the run did.
    EXPECT_EQ(run_state.commas.entries(), replay_state.commas.entries());
    EXPECT_FALSE(is_connected(kPrimaryConnection));
    EXPECT_FALSE(is_connected(kSecondaryConnection));
    EXPECT_TRUE(is_connected(kDayConnection));
    // The replay must not change which host the connections use.
    EXPECT_EQ(&corvane::host(), &host);
    close_connection(kDayConnection);
  }
}

// Replays each hour from within the walk, as the audit would once it has
// been told the hour's end, from the state kept at the end of the hour before.
class ReplayingLog final : public RunObserver {
 public:
  // walk_state_ refers to the walk's live state, so after each hour it holds the state the next
  // hour starts from.
  ReplayingLog(TestHost& host, const PairingState& walk_state) : host_(host), walk_state_(walk_state) {}
  std::vector<PairObservation> pairs;
  int replayed = 0;

  void day_begins(std::int32_t, std::string_view, int) override {}
  void hour_skipped(std::int32_t, int, int, int, std::string_view) override {}
  void pair(const PairObservation& pair) override {
    pairs.push_back(pair);
    hour_pairs_.push_back(pair);
  }
  void hour_combined(std::int32_t day, int hour, const HourResult& result) override {
    SCOPED_TRACE(hour);
    // The names on connections 1 and 2 find the current hour's files in the host.
    const std::string p = host_.bytes_of(std::string(connection_name(kPrimaryConnection)));
    const std::string s = host_.bytes_of(std::string(connection_name(kSecondaryConnection)));
    // start_ begins empty, as the walk's own state does, and after that it is the walk's state at
    // the end of the last combined hour.
    PairingState state = start_;
    PairLog replay;
    // This closes connections 1 and 2, which are the walk's own; matching the plain walk shows
    // that later hours still pair the same.
    const HourResult replayed_result = replay_hour(state, day, {p, s}, {}, replay);
    expect_same(result, replayed_result, hour_pairs_, replay.pairs);
    EXPECT_EQ(state.commas.entries(), walk_state_.commas.entries());
    // A skipped hour does not call hour_combined, so start_ keeps hour 1's end until hour 3 is
    // replayed.
    start_ = walk_state_;
    hour_pairs_.clear();
    ++replayed;
  }
  void day_ends(std::int32_t) override {}

 private:
  TestHost& host_;
  const PairingState& walk_state_;
  PairingState start_ = {};
  std::vector<PairObservation> hour_pairs_;
};

TEST(ReplayHour, WithinTheWalkEachHourReplaysFromTheStateItBeganWithAndTheWalkGoesOnAsBefore) {
  const std::vector<std::string> h = {kHeader};
  TestHost host;
  // Hour 0 leaves columns in the comma table that hour 1's short lines read;
  // hour 2 has no secondary file, so its primary file stays connected.
  host.add("p0420000.p01", file_of(h + records(0, 5, primary, kP)));
  host.add("s0420000.p02", file_of(h + records(0, 5, secondary, ",7.0,,,,,,,,,,,,")));
  host.add("p0420001.p01", file_of(h + records(0, 6, primary, ",a,b,c,d,e,f,1.5")));
  host.add("s0420001.p02", file_of(h + records(0, 4, secondary, ",123456789")));
  host.add("p0420002.p01", file_of(h + records(0, 3, primary, kP)));
  host.add("p0420003.p01", file_of(h + records(0, 10, primary, kP)));
  // The fourth record's field 2 is x, not a number, so the hour stops after three pairs.
  host.add("s0420003.p02", file_of(h + records(0, 3, secondary, kS) + records(3, 4, secondary, ",x,y")));
  ScopedHost scoped(&host);
  // Prefixes p and s, year 4 and day 200 lead the walk to the files added above.
  RunSettings settings = {};
  settings.primary_prefix[0] = 'p';
  settings.primary_prefix_length = 1;
  settings.secondary_prefix[0] = 's';
  settings.secondary_prefix_length = 1;
  settings.first_day = settings.last_day = kDay;
  settings.year = 4;

  PairingState plain_state = {};
  PairLog plain;
  // A walk with no replays gives the pairs and the final state to compare against.
  walk_days(settings, plain_state, &plain);
  // The second walk then starts, as the first did, with connection 1 free.
  close_connection(kPrimaryConnection);

  PairingState state = {};
  ReplayingLog replaying(host, state);
  walk_days(settings, state, &replaying);
  close_connection(kPrimaryConnection);
  // Hours 0, 1 and 3; hour 2 is skipped for want of a secondary file.
  EXPECT_EQ(replaying.replayed, 3);
  // Five pairs from hour 0, four from hour 1 and three from hour 3 before the bad field.
  EXPECT_EQ(plain.pairs.size(), 5u + 4u + 3u);
  // Empty results compare equal, so only the two pair lists are checked.
  expect_same({}, {}, plain.pairs, replaying.pairs);
  EXPECT_EQ(plain_state.commas.entries(), state.commas.entries());
}

TEST(ReplayHour, LeavingLinesOutPairsAsTheFileWithoutThem) {
  struct Case {
    const char* name;
    int connection;
    std::int32_t first, last;
  };
  // The "extra primary records" hour: lines 12-16 repeat seconds 5 to 9.
  const Shape extra = shapes()[4];
  const Shape stop = shapes()[7];
  const Case cases[] = {{"the extra records", kPrimaryConnection, 12, 16},
                        {"past the end", kSecondaryConnection, 28, 90},
                        {"before a stop", kSecondaryConnection, 3, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Shape& shape = c.connection == kPrimaryConnection ? extra : stop;
    Shape cut = shape;
    std::vector<std::string>& lines = c.connection == kPrimaryConnection ? cut.primary : cut.secondary;
    // Line n is index n - 1, and both ends are clamped to the list, so a range past the end erases
    // nothing.
    lines.erase(lines.begin() + std::min<std::size_t>(lines.size(), static_cast<std::size_t>(c.first - 1)),
                lines.begin() + std::min<std::size_t>(lines.size(), static_cast<std::size_t>(c.last)));
    TestHost host;
    ScopedHost scoped(&host);
    PairingState run_state = {};
    PairLog run;
    HourResult by_run = paired_by_the_run(host, cut, run_state, run);
    // The replay names the stop's line in the file as it is.
    if (by_run.stop.connection == c.connection && by_run.stop.line >= c.first)
      by_run.stop.line += c.last - c.first + 1;

    PairingState replay_state = {};
    PairLog replay;
    // The replay gets the uncut files and makes the cut itself.
    const std::string p = file_of(shape.primary), s = file_of(shape.secondary);
    const HourResult by_replay = replay_hour(replay_state, kDay, {p, s}, {c.connection, c.first, c.last}, replay);
    expect_same(by_run, by_replay, run.pairs, replay.pairs);
  }
  // Without the repeated records every pair is aligned again.
  PairingState state = {};
  PairLog log;
  const std::string p = file_of(extra.primary), s = file_of(extra.secondary);
  replay_hour(state, kDay, {p, s}, {kPrimaryConnection, 12, 16}, log);
  // 35 primary records less the 5 repeats leave 30, the same seconds as the 30 secondary records.
  ASSERT_EQ(log.pairs.size(), 30u);
  for (const PairObservation& pair : log.pairs) EXPECT_EQ(pair.values.primary_stamp, pair.values.secondary_stamp);
}

TEST(ReplayHour, LinesLeftOutAreCutAtLineFeeds) {
  // Only LF ends a line, so each CR stays with its line, and c, which has no line feed, is the
  // last line.
  EXPECT_EQ(without_lines("h\r\na\r\nb\r\nc", 2, 3), "h\r\nc");
  EXPECT_EQ(without_lines("h\na\nb\nc", 4, 9), "h\na\nb\n");
  // A range wholly past the end starts at the size and cuts nothing; first_line 0 and a backward
  // range come back unchanged.
  EXPECT_EQ(without_lines("h\na\n", 5, 6), "h\na\n");
  EXPECT_EQ(without_lines("h\na\n", 0, 0), "h\na\n");
  EXPECT_EQ(without_lines("h\na\n", 2, 1), "h\na\n");
}

TEST(RecordStamps, AreThePairsStampsForEveryRecordPairedOrNot) {
  for (const Shape& shape : shapes()) {
    SCOPED_TRACE(shape.name);
    TestHost host;
    ScopedHost scoped(&host);
    const std::string p = file_of(shape.primary), s = file_of(shape.secondary);
    PairingState state = {};
    PairLog log;
    replay_hour(state, kDay, {p, s}, {}, log);
    const HourRecordStamps stamps = read_record_stamps(kDay, {p, s});
    // Every line after the header is a record, paired or not; an empty file has no header and so
    // no records.
    EXPECT_EQ(stamps.primary.size(), shape.primary.empty() ? 0 : shape.primary.size() - 1);
    EXPECT_EQ(stamps.secondary.size(), shape.secondary.empty() ? 0 : shape.secondary.size() - 1);
    for (const PairObservation& pair : log.pairs) {
      // Pair p takes the p-th record of each file, at index p - 1, so p must not exceed either
      // count.
      ASSERT_LE(static_cast<std::size_t>(pair.pair), std::min(stamps.primary.size(), stamps.secondary.size()));
      EXPECT_EQ(stamps.primary[pair.pair - 1], pair.values.primary_stamp);
      EXPECT_EQ(stamps.secondary[pair.pair - 1], pair.values.secondary_stamp);
    }
    EXPECT_FALSE(is_connected(kPrimaryConnection));
  }
  // Past the pairs: record k of the secondary file is second k of the hour.
  const std::string p = file_of({kHeader, primary(0)});
  // xx has no readable time, so its stamp is NaN while the other records keep theirs.
  const std::string s = file_of({kHeader, secondary(0), secondary(3599), "xx"});
  const HourRecordStamps stamps = read_record_stamps(kDay, {p, s});
  ASSERT_EQ(stamps.secondary.size(), 3u);
  // Second 3599 is written as 5959000: minute 59 and 59000 milliseconds.
  EXPECT_EQ(stamps.secondary[1], time_stamp(kDay, 0, 0, 59, 59000));
  EXPECT_TRUE(std::isnan(stamps.secondary[2]));
}

}  // namespace
}  // namespace corvane
