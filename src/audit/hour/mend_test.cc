// An hour's analysis on small hours in memory: the misaligned pairs, the gap
// or extra records behind them, and a leave-out offered only when pairing the
// hour again without it realigns the pairs.
#include "audit/hour/mend.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "combine/record_stamps.h"
#include "combine/replay_hour.h"
#include "combine/time_stamp.h"
#include "test_host.h"

namespace corvane::audit {
namespace {

constexpr std::int32_t kDay = 361;
constexpr std::int64_t kFirstDayFileLine = 36001;  // ten full hours before this one
const std::string kPrimaryFile = "nav/gps2436110.p01";
const std::string kSecondaryFile = "gyro/hdg2436110.p02";

// Records of hour 10 at these milliseconds into the hour.
std::string hourly_file(const std::vector<int>& milliseconds, const std::string& rest) {
  // A header line comes first, then one line per record, so record k (from 0) sits on line k + 2,
  // the same count line_of uses in misalignment.cc.
  std::string bytes = "HDR      10 00\r\n";
  for (int ms : milliseconds) {
    char time[16];
    // Minutes take two digits, then the milliseconds within the minute take five: 61500 ms gives
    // "0101500".
    std::snprintf(time, sizeof time, "%02d%05d", ms / 60000, ms % 60000);
    bytes += time + rest + "\r\n";
  }
  return bytes;
}

// Every second from `from` up to (not with) `to`, in milliseconds.
std::vector<int> seconds(int from, int to) {
  std::vector<int> ms;
  for (int s = from; s < to; ++s) ms.push_back(s * 1000);
  return ms;
}
// Joins two lists of milliseconds, so a gap or a repeated stretch is written as a sum of seconds()
// ranges.
std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The stamp of a whole second of hour 10 on kDay: 1860 gives minute 31 and 0 ms.
double stamp_at(int second) { return time_stamp(kDay, 10, 0, second / 60, second % 60 * 1000); }

// Takes the pairs down.
class PairLog final : public RunObserver {
 public:
  std::vector<PairStamps> pairs;
  void day_begins(std::int32_t, std::string_view, int) override {}
  void hour_skipped(std::int32_t, int, int, int, std::string_view) override {}
  // Keeps the pair number and both stamps, the values find_misalignment reads from facts.pairs.
  void pair(const PairObservation& pair) override {
    pairs.push_back({pair.pair, pair.values.primary_stamp, pair.values.secondary_stamp});
  }
  void hour_combined(std::int32_t, int, const HourResult&) override {}
  void day_ends(std::int32_t) override {}
};

// One hour in memory with what the audit knows of it once it is over.
struct Hour {
  std::string primary;
  std::string secondary;
  // A default state, as if this hour began the run; analyse() replays from this same object.
  PairingState start = {};
  HourFacts facts;

  Hour(const std::vector<int>& primary_ms, const std::vector<int>& secondary_ms)
      : primary(hourly_file(primary_ms, ",a,b,c,d,e,f,12.5,-3.2,x")),
        secondary(hourly_file(secondary_ms, ",7.0,y")) {
    // The facts are gathered as the audit would gather them once the hour is over: each file's
    // record stamps, then the pairs of a full replay with nothing left out.
    const HourRecordStamps stamps = read_record_stamps(kDay, copy());
    facts.primary = {kPrimaryFile, stamps.primary};
    facts.secondary = {kSecondaryFile, stamps.secondary};
    // The replay works on a copy, so `start` still holds the state the hour began with when
    // analyse() passes it on.
    PairingState state = start;
    PairLog log;
    replay_hour(state, kDay, copy(), {}, log);
    facts.pairs = log.pairs;
    facts.first_day_file_line = kFirstDayFileLine;
    facts.max_skew_s = 1.0;
  }
  HourCopy copy() const { return {primary, secondary}; }
  HourAnalysis analyse() const { return analyse_hour(facts, {kDay, copy(), &start}); }
};

TEST(HourAnalysis, AGapNamesItsFileAndLineAndTheLeaveOutRealignsEveryMisalignedPair) {
  struct Case {
    const char* name;
    std::vector<int> primary, secondary;
    HourStream gap_in;
    std::int32_t after_line;
    int from_second, to_second;
    std::int32_t misaligned, first_pair, last_pair;
    std::int32_t leave_out_first, leave_out_last;
  };
  const Case cases[] = {
      // 60 s without gyro records after its line 1801.
      {"secondary", seconds(0, 3600), seconds(0, 1800) + seconds(1860, 3600), HourStream::secondary, 1801, 1799, 1860,
       1740, 1801, 3540, 1802, 1861},
      {"primary", seconds(0, 200) + seconds(230, 600), seconds(0, 600), HourStream::primary, 201, 199, 230, 370, 201,
       570, 202, 231},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestHost host;
    ScopedHost scoped(&host);
    const Hour hour(c.primary, c.secondary);
    const HourAnalysis analysis = hour.analyse();

    ASSERT_TRUE(analysis.misaligned.has_value());
    EXPECT_EQ(analysis.misaligned->count, c.misaligned);
    EXPECT_EQ(analysis.misaligned->first_pair, c.first_pair);
    EXPECT_EQ(analysis.misaligned->last_pair, c.last_pair);
    // The day-file line of pair n is this hour's first day-file line plus n - 1.
    EXPECT_EQ(analysis.misaligned->first_day_file_line, kFirstDayFileLine + c.first_pair - 1);
    EXPECT_EQ(analysis.misaligned->last_day_file_line, kFirstDayFileLine + c.last_pair - 1);

    ASSERT_TRUE(analysis.cause.has_value());
    EXPECT_EQ(analysis.cause->kind, CauseKind::gap);
    EXPECT_EQ(analysis.cause->stream, c.gap_in);
    EXPECT_EQ(analysis.cause->file, c.gap_in == HourStream::primary ? kPrimaryFile : kSecondaryFile);
    EXPECT_EQ(analysis.cause->after_line, c.after_line);
    EXPECT_EQ(analysis.cause->from, stamp_at(c.from_second));
    EXPECT_EQ(analysis.cause->to, stamp_at(c.to_second));
    // The time without records is the jump less the usual 1 s spacing: from second 1799 to second
    // 1860 gives 60.
    EXPECT_NEAR(analysis.cause->seconds, c.to_second - c.from_second - 1, 1e-6);
    EXPECT_NEAR(analysis.cause->usual_spacing_s, 1.0, 1e-6);

    ASSERT_TRUE(analysis.suggestion.has_value());
    // The leave-out always lies in the stream behind, the one without the gap.
    const HourStream other = c.gap_in == HourStream::primary ? HourStream::secondary : HourStream::primary;
    EXPECT_EQ(analysis.suggestion->stream, other);
    EXPECT_EQ(analysis.suggestion->file, other == HourStream::primary ? kPrimaryFile : kSecondaryFile);
    EXPECT_EQ(analysis.suggestion->first_line, c.leave_out_first);
    EXPECT_EQ(analysis.suggestion->last_line, c.leave_out_last);
    // Every misaligned pair counts as realigned, because the replay must bring all pairs within
    // the skew before a suggestion is kept.
    EXPECT_EQ(analysis.suggestion->pairs_realigned, analysis.misaligned->count);
  }
}

TEST(HourAnalysis, ExtraPrimaryRecordsAreNamedAndLeftOut) {
  TestHost host;
  ScopedHost scoped(&host);
  // Seconds 940 to 999 logged twice: the second time on lines 1002-1061.
  const Hour hour(seconds(0, 1000) + seconds(940, 1000) + seconds(1000, 3600), seconds(0, 3600));
  // Pair 1001 meets primary second 940 with gyro second 1000. The gyro is ahead but has no gap,
  // while the primary stepped back 59 s, so its repeats are the cause. Pairs 1001 to 3600, 2600 of
  // them, are misaligned.
  const HourAnalysis analysis = hour.analyse();
  ASSERT_TRUE(analysis.misaligned.has_value());
  EXPECT_EQ(analysis.misaligned->count, 2600);
  EXPECT_EQ(analysis.misaligned->first_pair, 1001);
  ASSERT_TRUE(analysis.cause.has_value());
  EXPECT_EQ(analysis.cause->kind, CauseKind::extra_records);
  EXPECT_EQ(analysis.cause->stream, HourStream::primary);
  EXPECT_EQ(analysis.cause->file, kPrimaryFile);
  EXPECT_EQ(analysis.cause->after_line, 1001);
  EXPECT_EQ(analysis.cause->first_line, 1002);
  EXPECT_EQ(analysis.cause->last_line, 1061);
  EXPECT_EQ(analysis.cause->from, stamp_at(940));
  EXPECT_EQ(analysis.cause->to, stamp_at(999));
  ASSERT_TRUE(analysis.suggestion.has_value());
  EXPECT_EQ(analysis.suggestion->stream, HourStream::primary);
  EXPECT_EQ(analysis.suggestion->first_line, 1002);
  EXPECT_EQ(analysis.suggestion->last_line, 1061);
  EXPECT_EQ(analysis.suggestion->pairs_realigned, 2600);
}

TEST(HourAnalysis, AnAlignedHourHasNoFinding) {
  struct Case {
    const char* name;
    std::vector<int> primary, secondary;
  };
  // A gap shared by both files keeps the pairs aligned. Records of the longer file past the
  // shorter one's end form no misaligned pair, and 0.5 s apart is within the 1 s skew.
  const Case cases[] = {
      {"every second", seconds(0, 3600), seconds(0, 3600)},
      {"the same gap in both", seconds(0, 100) + seconds(400, 600), seconds(0, 100) + seconds(400, 600)},
      {"half a second apart, one file shorter", seconds(0, 600), [] {
         std::vector<int> ms;
         // Each gyro record falls half a second after its primary record: 500 of them against 600.
         for (int s = 0; s < 500; ++s) ms.push_back(s * 1000 + 500);
         return ms;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestHost host;
    ScopedHost scoped(&host);
    const HourAnalysis analysis = Hour(c.primary, c.secondary).analyse();
    EXPECT_FALSE(analysis.misaligned.has_value());
    EXPECT_FALSE(analysis.cause.has_value());
    EXPECT_FALSE(analysis.suggestion.has_value());
  }
}

TEST(HourAnalysis, NoSuggestionWhereNoLeaveOutRealignsTheHour) {
  struct Case {
    const char* name;
    std::vector<int> primary, secondary;
    bool gap_named;
    bool leave_out_tried;  // and refused by the replay
  };
  std::vector<int> drifting;
  // Gyro record s is stamped at s × 1.005 s, so it drifts 5 ms further each second. From s = 201
  // the pair is 1.005 s apart, beyond the skew, yet every step is alike and there is no jump to
  // name.
  for (int s = 0; s < 600; ++s) drifting.push_back(s * 1005);
  const Case cases[] = {
      // The primary file ends inside the gap: none of its records meets the gyro again.
      {"the other file ends in the gap", seconds(0, 1810), seconds(0, 1800) + seconds(1860, 3600), true, false},
      // Leaving out the first gap's records leaves the second one misaligned.
      {"two gaps", seconds(0, 3600), seconds(0, 1000) + seconds(1060, 2000) + seconds(2060, 3600), true, true},
      // A clock that runs slow has no jump to name.
      {"drift", seconds(0, 600), drifting, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestHost host;
    ScopedHost scoped(&host);
    const Hour hour(c.primary, c.secondary);
    const HourAnalysis analysis = hour.analyse();
    ASSERT_TRUE(analysis.misaligned.has_value());
    // This calls find_misalignment directly, because analyse() drops a leave-out the replay
    // refuses; only this check tells the "two gaps" case from the others.
    EXPECT_EQ(find_misalignment(hour.facts)->leave_out.has_value(), c.leave_out_tried);
    EXPECT_EQ(analysis.cause.has_value(), c.gap_named);
    // The guard keeps a missing cause from being dereferenced after the expectation above has
    // already failed, since EXPECT does not stop the test.
    if (c.gap_named && analysis.cause) {
      EXPECT_EQ(analysis.cause->kind, CauseKind::gap);
    }
    EXPECT_FALSE(analysis.suggestion.has_value());
  }
}

}  // namespace
}  // namespace corvane::audit
