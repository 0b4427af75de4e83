// The walk over days and hours as an observer sees it: what was skipped and
// why, how each hour ended, and what each pair would write.
#include "run/traversal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combine/time_stamp.h"
#include "temp_dir.h"

namespace corvane {
namespace {

using testing::ScopedCwd;
using testing::TempDir;

// Writes down every call as one line of text.
class Recorder final : public RunObserver {
 public:
  // One line per call, in call order. The tests compare the whole vector against their expected
  // lines.
  std::vector<std::string> events;
  // Every pair observation, in order, across all hours and days of the walk.
  std::vector<PairObservation> pairs;

  void day_begins(std::int32_t day, std::string_view file, int condition) override {
    // For example, "day 123 ship04123.dat 29" when the day file is missing.
    events.push_back("day " + std::to_string(day) + " " + base(file) + " " + std::to_string(condition));
  }
  void hour_skipped(std::int32_t, int hour, int connection, int condition, std::string_view file) override {
    events.push_back("skip " + std::to_string(hour) + " unit " + std::to_string(connection) + " " +
                     std::to_string(condition) + " " + base(file));
  }
  void pair(const PairObservation& pair) override { pairs.push_back(pair); }
  void hour_combined(std::int32_t, int hour, const HourResult& r) override {
    // The array is indexed by the HourEnd value, so these four texts must follow the order of its
    // enumerators.
    static const char* const ends[] = {"primary_end", "secondary_end", "pair_limit", "stopped"};
    std::string text = "hour " + std::to_string(hour) + " " + ends[static_cast<int>(r.ended_by)] + " " +
                       std::to_string(r.pairs);
    if (r.ended_by == HourEnd::stopped) {
      text += " condition " + std::to_string(r.stop.condition) + " unit " + std::to_string(r.stop.connection) +
              " line " + std::to_string(r.stop.line);
      // A stop at an empty file's header carries no field, so it shows no column or text, as hours
      // 4 and 5 of the first test show.
      if (r.stop.field.start != nullptr)
        text += " column " + std::to_string(r.stop.column) + " '" +
                std::string(r.stop.field.start, static_cast<std::size_t>(r.stop.field.length)) + "'";
    }
    events.push_back(text);
  }
  void day_ends(std::int32_t day) override { events.push_back("end " + std::to_string(day)); }

 private:
  // The name without its directory ('/' or, on Windows, '\\').
  static std::string base(std::string_view file) {
    // Both separators are searched; when neither is found, the whole name is kept.
    const std::size_t slash = file.find_last_of("/\\");
    return std::string(file.substr(slash == std::string_view::npos ? 0 : slash + 1));
  }
};

// Prefixes "p" and "s" with year 4 give names relative to the working directory.
RunSettings settings_for(int first_day, int last_day) {
  RunSettings settings = {};
  settings.primary_prefix[0] = 'p';
  settings.primary_prefix_length = 1;
  settings.secondary_prefix[0] = 's';
  settings.secondary_prefix_length = 1;
  settings.first_day = first_day;
  settings.last_day = last_day;
  settings.year = 4;
  return settings;
}

std::string hourly(const std::string& stream, int hour) {
  char name[32];
  // "0412" followed by the 3 gives year "04" and day "123", then a two-digit hour: stream "s" and
  // hour 2 give s0412302.p02.
  std::snprintf(name, sizeof name, "%s0412%d%02d.p0%s", stream.c_str(), 3, hour, stream == "p" ? "1" : "2");
  return name;
}

// Columns 10-11 hold "07" and columns 13-14 hold "30". These are the columns the stop test reports
// for '0x' and '3x'.
const std::string kHeader = "HDR      07 30\n";
// Field 8 is 12.5 and field 9 is -3.2. The first field supplies "05" and "12345" to the time
// stamp.
const std::string kPrimary = "0512345,a,b,c,d,e,f,12.5,-3.2,rest\n";
const std::string kSecondary = "0512346,270.2,T\n";

TEST(Observer, IsToldEverySkipAndHowEachHourEndedAndTheRunCreatesNothing) {
  TempDir dir;
  dir.write(hourly("s", 0), kHeader);                   // hour 0: primary missing
  dir.write(hourly("p", 1), kHeader);                   // hour 1: secondary missing
  dir.write(hourly("p", 2), kHeader + kPrimary + kPrimary + kPrimary);
  dir.write(hourly("s", 2), kHeader + kSecondary + kSecondary);
  dir.write(hourly("p", 3), kHeader + kPrimary);
  dir.write(hourly("s", 3), kHeader + kSecondary + kSecondary);
  dir.write(hourly("p", 4), kHeader + kPrimary);
  dir.write(hourly("s", 4), "");                         // empty: the run would stop here
  dir.write(hourly("p", 5), "");                         // the primary header comes first
  dir.write(hourly("s", 5), "");
  dir.write(hourly("p", 6), kHeader + kPrimary);
  dir.write(hourly("s", 6), kHeader + kSecondary);
  ScopedCwd cwd(dir.path());

  Recorder recorder;
  PairingState state = {};
  HourStop stop = walk_days(settings_for(123, 123), state, &recorder);
  // Nothing ends an observed walk, so the stops in hours 4 and 5 still leave condition 0.
  EXPECT_EQ(stop.condition, 0);
  // The missing day file reports 29, yet the hours run. Hour 2 runs out of secondary lines after
  // two pairs, and hour 3 runs out of primary lines after one. Hour 4 stops at the empty secondary
  // header on unit 2. Hour 5 stops on unit 1 because the primary header is read first.
  std::vector<std::string> expected = {
      "day 123 ship04123.dat 29",
      "skip 0 unit 1 29 p0412300.p01",
      "skip 1 unit 2 29 s0412301.p02",
      "hour 2 secondary_end 2",
      "hour 3 primary_end 1",
      "hour 4 stopped 0 condition 24 unit 2 line 1",
      "hour 5 stopped 0 condition 24 unit 1 line 1",
      "hour 6 primary_end 1",
  };
  // In hours 7 to 23 the primary open is refused first, so each skip names unit 1 and the primary
  // file.
  for (int hour = 7; hour < 24; ++hour) expected.push_back("skip " + std::to_string(hour) + " unit 1 29 " + hourly("p", hour));
  expected.push_back("end 123");
  EXPECT_EQ(recorder.events, expected);
  // Hours 2, 3 and 6 give 2 + 1 + 1 pairs; the stopped hours give none.
  EXPECT_EQ(recorder.pairs.size(), 4u);
  // With an observer the day file is only opened as an existing file, so the walk creates none.
  EXPECT_FALSE(dir.exists("ship04123.dat"));
}

TEST(Observer, PairsCarryTheTimeStampsValuesAndStaleCommaFields) {
  struct Case {
    std::string primary, secondary;
    bool stale_field2, stale_field9, stale_field8;
    double field2, field9, field8;
  };
  // Each case is the only pair of its hour, in this order: the comma table
  // carries columns from one case to the next.
  const Case cases[] = {
      {"0512345,a,b,c,d,e,f,12.5,-3.2,rest", "0512346,270.2,T", false, false, false, 270.2, -3.2, 12.5},
      // Eight commas: field 9 ends at the column entry 9 kept (column 37).
      {"0000000,a,b,c,d,e,f,1.5,2.5", "0000000,1.0,T", false, true, false, 1.0, 2.5, 1.5},
      // One secondary comma: field 2 ends where the primary scan left entry 2
      // (column 10), so it is "9" with its implied decimal.
      {"0000000,a,b,c,d,e,f,1.5,2.5,x", "0000000,9.5", true, false, false, 0.9, 2.5, 1.5},
      // No comma at all: every field comes from the table.
      {"", "", true, true, true, 0.0, 0.0, 0.0},
  };
  // One state serves all four hours, so the comma columns one hour leaves behind are what the next
  // hour's stale fields use.
  TempDir dir;
  for (int hour = 0; hour < 4; ++hour) {
    dir.write(hourly("p", hour), kHeader + cases[hour].primary + "\n");
    dir.write(hourly("s", hour), kHeader + cases[hour].secondary + "\n");
  }
  ScopedCwd cwd(dir.path());
  Recorder recorder;
  PairingState state = {};
  walk_days(settings_for(123, 123), state, &recorder);
  ASSERT_EQ(recorder.pairs.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    const PairObservation& pair = recorder.pairs[static_cast<std::size_t>(k)];
    const Case& c = cases[k];
    // Pair numbers restart in each hour, and each case is the only pair of its hour.
    EXPECT_EQ(pair.pair, 1);
    EXPECT_EQ(pair.stale_secondary_field2, c.stale_field2) << k;
    EXPECT_EQ(pair.stale_primary_field9, c.stale_field9) << k;
    EXPECT_EQ(pair.stale_primary_field8, c.stale_field8) << k;
    EXPECT_DOUBLE_EQ(pair.values.secondary_field2, c.field2) << k;
    EXPECT_DOUBLE_EQ(pair.values.primary_field9, c.field9) << k;
    EXPECT_DOUBLE_EQ(pair.values.primary_field8, c.field8) << k;
  }
  // The primary stamp is built from day 123, the header's 07 and 30, and the "05" and "12345" of
  // the first field; the secondary's first field gives 12346.
  EXPECT_EQ(recorder.pairs[0].values.primary_stamp, time_stamp(123, 7, 30, 5, 12345));
  EXPECT_EQ(recorder.pairs[0].values.secondary_stamp, time_stamp(123, 7, 30, 5, 12346));
}

// The hour stops at the first field that is not a number, in the order the
// fields are read, and says which line, column and text it was.
TEST(Observer, HourStopsAtTheFirstFieldThatIsNotANumber) {
  struct Case {
    std::string primary, secondary;  // the whole files
    const char* expected;
  };
  // Hour 0 stops at the primary header before the secondary header is read. Hour 2 stops at 'x5'
  // after one pair, so the primary stamp comes before the secondary stamp. Hour 3 shows the
  // secondary stamp is read before primary field 8 ('1O.8' is never reached). Hour 5 shows primary
  // field 9 is read before secondary field 2 ('x').
  const Case cases[] = {
      {"HDR      0x 30\n" + kPrimary, "HDR      07 3x\n" + kSecondary, "stopped 0 condition 64 unit 1 line 1 column 10 '0x'"},
      {kHeader + kPrimary, "HDR      07 3x\n" + kSecondary, "stopped 0 condition 64 unit 2 line 1 column 13 '3x'"},
      {kHeader + kPrimary + "x512345,a,b,c,d,e,f,1O.8,-3.2\n", kHeader + kSecondary + "05123.5,1\n",
       "stopped 1 condition 64 unit 1 line 3 column 1 'x5'"},
      {kHeader + kPrimary + "0512345,a,b,c,d,e,f,1O.8,-3.2\n", kHeader + kSecondary + "05123.5,1\n",
       "stopped 1 condition 64 unit 2 line 3 column 3 '123.5'"},
      {kHeader + "0512345,a,b,c,d,e,f,1O.8,-3.2,x\n", kHeader + kSecondary,
       "stopped 0 condition 64 unit 1 line 2 column 21 '1O.8'"},
      {kHeader + "0512345,a,b,c,d,e,f,1.8,3.2.1,x\n", kHeader + "0512345,x\n",
       "stopped 0 condition 64 unit 1 line 2 column 25 '3.2.1'"},
      {kHeader + kPrimary, kHeader + "0512345,270.2.1,T\n", "stopped 0 condition 64 unit 2 line 2 column 9 '270.2.'"},
  };
  TempDir dir;
  for (int hour = 0; hour < 7; ++hour) {
    dir.write(hourly("p", hour), cases[hour].primary);
    dir.write(hourly("s", hour), cases[hour].secondary);
  }
  ScopedCwd cwd(dir.path());
  Recorder recorder;
  PairingState state = {};
  walk_days(settings_for(123, 123), state, &recorder);
  // events[0] is the day line, and all seven hours have both files, so the event for hour k sits
  // at k + 1.
  for (int hour = 0; hour < 7; ++hour)
    EXPECT_EQ(recorder.events[static_cast<std::size_t>(hour + 1)],
              "hour " + std::to_string(hour) + " " + cases[hour].expected);
}

TEST(Observer, HourOfMoreThanThePairLimitEndsAtTheLimit) {
  TempDir dir;
  std::string primary = kHeader, secondary = kHeader;
  // Three lines more than the limit are written to each file.
  for (int k = 0; k < kPairLimit + 3; ++k) {
    primary += kPrimary;
    secondary += kSecondary;
  }
  dir.write(hourly("p", 0), primary);
  dir.write(hourly("s", 0), secondary);
  ScopedCwd cwd(dir.path());
  Recorder recorder;
  PairingState state = {};
  walk_days(settings_for(123, 123), state, &recorder);
  ASSERT_GE(recorder.events.size(), 2u);
  // The hour ends at the limit, 4000 pairs, and the three extra lines are never paired.
  EXPECT_EQ(recorder.events[1], "hour 0 pair_limit 4000");
  EXPECT_EQ(recorder.pairs.back().pair, kPairLimit);
}

}  // namespace
}  // namespace corvane
