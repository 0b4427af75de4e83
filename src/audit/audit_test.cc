// corvane-audit end to end: the real binary on small generated cruises, one
// that holds each kind of finding, one that is clean, and the example cruise
// before and after corvane has run.
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "run_audit.h"
#include "run_corvane.h"
#include "temp_dir.h"

namespace corvane {
namespace {

using Json = nlohmann::json;
using testing::RunResult;
using testing::TempDir;

using testing::run_audit;

// The messages of the findings of one kind, in the order listed.
std::vector<std::string> findings_of(const Json& report, const std::string& kind) {
  // Walks the report's findings array in order and keeps the message of each entry whose kind
  // equals `kind`, so an absent kind yields an empty vector rather than an error.
  std::vector<std::string> messages;
  for (const Json& finding : report["findings"])
    if (finding["kind"] == kind) messages.push_back(finding["message"]);
  return messages;
}

// Takes `options` by value, so appending --json leaves the caller's list unchanged. It checks the
// exit status and that nothing reached stderr, then parses stdout. Json::parse throws on output
// that is not valid JSON, which also fails the calling test.
Json audit_json(const std::string& directory, int expected_status, std::vector<std::string> options = {}) {
  options.push_back("--json");
  RunResult result = run_audit(directory, options);
  EXPECT_EQ(result.exit_status, expected_status) << result.err;
  EXPECT_EQ(result.err, "");
  return Json::parse(result.out);
}

// A run directory with prefixes "p" and "s" and year 4. Records are given by
// their second in the hour; a secondary record lies 0.2 s after that second.
class Cruise {
 public:
  // The settings file holds four lines: the primary prefix, the secondary prefix, the first and
  // last day on one line, and the year. The audit reports these back as primary_prefix "p",
  // secondary_prefix "s", first_day, last_day and year 4.
  Cruise(int first_day, int last_day) {
    dir_.write("ship.inp", "p\ns\n" + std::to_string(first_day) + " " + std::to_string(last_day) + "\n4\n");
  }
  // Stream letter, then "04", a three-digit day and a two-digit hour, with .p01 for the primary
  // stream and .p02 for the other. For example, name(101, 5, 'p') gives "p0410105.p01" and
  // name(100, 1, 's') gives "s0410001.p02".
  static std::string name(int day, int hour, char stream) {
    char text[32];
    std::snprintf(text, sizeof text, "%c04%03d%02d.p0%c", stream, day, hour, stream == 'p' ? '1' : '2');
    return text;
  }
  void write(int day, int hour, char stream, const std::vector<std::string>& records) const {
    char header[32];
    std::snprintf(header, sizeof header, "HDR      %02d 00", hour);
    std::string bytes = std::string(header) + "\r\n";
    for (const std::string& record : records) bytes += record + "\r\n";
    dir_.write(name(day, hour, stream), bytes);
  }
  // Speed and course are the eighth and ninth comma fields after the time stamp and six filler
  // fields. Speed therefore starts at column 21, the column reported for "1O.8".
  static std::string primary(int second, const std::string& speed = "12.5", const std::string& course = "270.0") {
    return stamp(second, 0) + ",a,b,c,d,e,f," + speed + "," + course + ",rest";
  }
  // The extra 200 ms gives every aligned pair a skew of 0.2 s, which is the max_skew_s the clean
  // hour reports.
  static std::string secondary(int second) { return stamp(second, 200) + ",270.2,T"; }
  // Half-open range: primaries(0, 4) yields seconds 0 to 3, four records.
  static std::vector<std::string> primaries(int from, int to) {
    std::vector<std::string> records;
    for (int s = from; s < to; ++s) records.push_back(primary(s));
    return records;
  }
  static std::vector<std::string> secondaries(int from, int to) {
    std::vector<std::string> records;
    for (int s = from; s < to; ++s) records.push_back(secondary(s));
    return records;
  }
  // Both streams of an hour, aligned, with `count` records each.
  void aligned(int day, int hour, int count) const {
    write(day, hour, 'p', primaries(0, count));
    write(day, hour, 's', secondaries(0, count));
  }
  const TempDir& dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_.file(name); }

 private:
  // Minutes in two digits, then milliseconds within the minute in five. For example, second 63
  // with 200 ms gives 63/60 = 1 and 3*1000 + 200 = 3200, so the stamp is "0103200"; second 1 gives
  // "0001000".
  static std::string stamp(int second, int extra_ms) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d%05d", second / 60, second % 60 * 1000 + extra_ms);
    return text;
  }
  TempDir dir_;
};

// The day file name corvane writes for year 4: "ship", then "04", then the three-digit day. For
// example, day 100 gives "ship04100.dat".
std::string day_file(int day) {
  char text[32];
  std::snprintf(text, sizeof text, "ship04%03d.dat", day);
  return text;
}

// Every hour of the day, 3 aligned pairs each.
void whole_day(const Cruise& cruise, int day) {
  // 24 hours of 3 pairs each make the 72 lines the clean cruise reports.
  for (int hour = 0; hour < 24; ++hour) cruise.aligned(day, hour, 3);
}

// Days 100 to 102. Day 100: hour 0 clean, hour 1 without its secondary file,
// hour 2 with a 60 s gap in the secondary stream, hour 3 with a primary line
// cut short, hour 4 with a value too large for its field. Day 101: hour 0
// over the pair limit, hour 5 (written after corvane ran) with a field that is
// not a number. Day 102: no hourly file at all.
class FaultyCruise : public ::testing::Test {
 protected:
  void SetUp() override {
    // Hour 0 is clean: 5 records in each stream, giving 5 pairs and 5 day-file lines.
    cruise_.aligned(100, 0, 5);
    // Only the primary file of hour 1 exists. The hour is skipped on the missing secondary file,
    // and its 4 primary records count as lost.
    cruise_.write(100, 1, 'p', Cruise::primaries(0, 4));
    // Seconds 0-2, then 63-66: pair 4 joins second 3 with second 63.
    std::vector<std::string> gap = Cruise::secondaries(0, 3);
    // Appends secondary seconds 63 to 66, so the secondary file has 7 records against 10
    // primaries. Pairs 4 to 7 are each about 60 s apart, and primaries 7 to 9 stay unpaired.
    for (const std::string& record : Cruise::secondaries(63, 67)) gap.push_back(record);
    cruise_.write(100, 2, 'p', Cruise::primaries(0, 10));
    cruise_.write(100, 2, 's', gap);
    // The middle record stops after two filler fields (11 characters). Its speed and course are
    // then read from the comma columns of an earlier record, which is the source of the 2 stale
    // fields.
    cruise_.write(100, 3, 'p', {Cruise::primary(0), "0001000,a,b", Cruise::primary(2)});
    cruise_.write(100, 3, 's', Cruise::secondaries(0, 3));
    // A speed of 1E5 does not fit its output field and is written as asterisks.
    cruise_.write(100, 4, 'p', {Cruise::primary(0, "1E5"), Cruise::primary(1)});
    cruise_.write(100, 4, 's', Cruise::secondaries(0, 2));
    // 4003 records per stream pass the 4000-pair limit, leaving 3 records of each stream unpaired.
    cruise_.write(101, 0, 'p', Cruise::primaries(0, 4003));
    cruise_.write(101, 0, 's', Cruise::secondaries(0, 4003));
  }

  // Runs corvane, then leaves day 100 as an interrupted run would (its first
  // two lines) and gives day 102 content of an earlier run.
  void run_corvane_and_spoil_day_files() {
    // corvane must succeed on the hourly files as they stand now. The hour that makes the audit
    // stop is only written afterwards, so the day file of day 101 holds every line up to that
    // stop.
    RunResult result = testing::run_corvane(cruise_.dir().path());
    ASSERT_EQ(result.exit_status, 0) << result.err;
    std::string day100 = cruise_.dir().read(day_file(100));
    // Day 100 gets 5 + 7 + 3 + 2 = 17 lines, from hours 0, 2, 3 and 4, and each day-file line is
    // 44 bytes long.
    ASSERT_EQ(day100.size(), 17u * 44u);
    // Keeping only the first two lines makes the file a true prefix of the expected lines, which
    // the audit calls incomplete, with no differing line.
    cruise_.dir().write(day_file(100), day100.substr(0, 2 * 44));
    // Day 102 has no hourly files, so this run writes nothing there. Any content in its day file
    // is therefore stale.
    cruise_.dir().write(day_file(102), "an earlier run's line\r\n");
    cruise_.write(101, 5, 'p', {"0000000,a,b,c,d,e,f,1O.8,270.0,rest", Cruise::primary(1)});
    cruise_.write(101, 5, 's', Cruise::secondaries(0, 2));
  }

  // Days 100 to 102, the range the settings file gives.
  Cruise cruise_{100, 102};
};

TEST_F(FaultyCruise, JsonNamesEachFindingFieldByField) {
  run_corvane_and_spoil_day_files();
  // Exit status 1 because the report holds findings.
  const Json report = audit_json(cruise_.dir().path(), 1);

  EXPECT_EQ(report["runs"][0]["settings"],
            Json({{"primary_prefix", "p"}, {"secondary_prefix", "s"}, {"first_day", 100}, {"last_day", 102}, {"year", 4}}));
  const Json& stop = report["stop"];
  EXPECT_EQ(stop["condition"], 64);
  EXPECT_EQ(stop["file"], cruise_.path("p0410105.p01"));
  EXPECT_EQ(stop["line"], 2);
  EXPECT_EQ(stop["column"], 21);
  EXPECT_EQ(stop["text"], "1O.8");
  EXPECT_EQ(stop["day"], 101);
  EXPECT_EQ(stop["hour"], 5);
  EXPECT_EQ(findings_of(report, "day_without_hourly_files"), (std::vector<std::string>{"day 102: no hourly file of either stream"}));
  EXPECT_EQ(findings_of(report, "stop").size(), 1u);
  // The 13 findings all fit under the default limit of 1000 listed findings, so no kind is counted
  // as not listed.
  EXPECT_EQ(report["findings"].size(), 13u);
  EXPECT_EQ(report["findings_not_listed"], Json::object());

  const Json& days = report["runs"][0]["days"];
  ASSERT_EQ(days.size(), 3u);
  EXPECT_EQ(days[0]["day_file"], cruise_.path("ship04100.dat"));
  // The expected count is 17 lines, even though the day file was cut down to 2.
  EXPECT_EQ(days[0]["lines"], 5 + 7 + 3 + 2);
  EXPECT_EQ(days[0]["day_file_state"], "incomplete");
  EXPECT_EQ(days[0]["first_differing_line"], nullptr);
  EXPECT_EQ(days[1]["lines"], 4000);
  EXPECT_EQ(days[1]["day_file_state"], "matches_to_stop");
  // The stop lies in hour 5 of day 101, and no later hour of that day has files, so no line is
  // lost after the stop.
  EXPECT_EQ(days[1]["lines_after_stop"], 0);
  EXPECT_EQ(days[2]["lines"], 0);
  EXPECT_EQ(days[2]["day_file_state"], "stale");

  const Json& hours = days[0]["hours"];
  // Each day lists all 24 hours, including the skipped ones.
  ASSERT_EQ(hours.size(), 24u);
  const Json& clean = hours[0];
  EXPECT_EQ(clean["state"], "combined");
  EXPECT_EQ(clean["primary_file"], cruise_.path("p0410000.p01"));
  EXPECT_EQ(clean["secondary_file"], cruise_.path("s0410000.p02"));
  EXPECT_EQ(clean["primary_records"], 5);
  EXPECT_EQ(clean["secondary_records"], 5);
  EXPECT_EQ(clean["pairs"], 5);
  EXPECT_EQ(clean["ended_by"], "primary_end");
  EXPECT_EQ(clean["unpaired_primary"], 0);
  // The 200 ms offset of every secondary record.
  EXPECT_NEAR(clean["max_skew_s"].get<double>(), 0.2, 1e-6);
  EXPECT_EQ(clean["misaligned_pairs"], 0);
  EXPECT_EQ(clean["first_misaligned"], nullptr);
  EXPECT_EQ(clean["stale_comma_fields"], 0);
  EXPECT_EQ(clean["skipped_stream"], nullptr);

  const Json& missing = hours[1];
  EXPECT_EQ(missing["state"], "skipped");
  EXPECT_EQ(missing["after_stop"], false);
  EXPECT_EQ(missing["skipped_stream"], "secondary");
  // 29 is the condition the text report names "file not found".
  EXPECT_EQ(missing["condition"], 29);
  EXPECT_EQ(missing["file"], cruise_.path("s0410001.p02"));
  EXPECT_EQ(missing["pairs"], nullptr);

  const Json& gap = hours[2];
  // The secondary stream runs out after 7 pairs, so 3 primaries stay unpaired. Pairs 4 to 7 join
  // primary seconds 3 to 6 with secondary seconds 63 to 66, at a skew of 60.2 s each.
  EXPECT_EQ(gap["primary_records"], 10);
  EXPECT_EQ(gap["secondary_records"], 7);
  EXPECT_EQ(gap["pairs"], 7);
  EXPECT_EQ(gap["ended_by"], "secondary_end");
  EXPECT_EQ(gap["unpaired_primary"], 3);
  EXPECT_EQ(gap["unpaired_secondary"], 0);
  EXPECT_EQ(gap["misaligned_pairs"], 4);
  EXPECT_NEAR(gap["max_skew_s"].get<double>(), 60.2, 1e-6);
  ASSERT_TRUE(gap["first_misaligned"].is_object());
  EXPECT_EQ(gap["first_misaligned"]["pair"], 4);
  EXPECT_EQ(gap["first_misaligned"]["primary_line"], 5);
  EXPECT_EQ(gap["first_misaligned"]["secondary_line"], 5);
  EXPECT_NEAR(gap["first_misaligned"]["skew_s"].get<double>(), 60.2, 1e-6);

  const Json& short_line = hours[3];
  EXPECT_EQ(short_line["pairs"], 3);
  EXPECT_EQ(short_line["stale_comma_fields"], 2);  // fields 8 and 9 of the short line
  EXPECT_EQ(short_line["asterisk_fields"], 0);

  const Json& too_large = hours[4];
  EXPECT_EQ(too_large["asterisk_fields"], 1);
  EXPECT_EQ(too_large["nan_fields"], 0);
  // With no primary file from hour 5 on, each of these hours is skipped on the primary stream.
  for (int hour = 5; hour < 24; ++hour) {
    EXPECT_EQ(hours[hour]["state"], "skipped") << hour;
    EXPECT_EQ(hours[hour]["skipped_stream"], "primary") << hour;
  }

  const Json& limit = days[1]["hours"][0];
  EXPECT_EQ(limit["primary_records"], 4003);
  EXPECT_EQ(limit["secondary_records"], 4003);
  // Pairing ends at 4000 and the last 3 records of each stream stay unpaired.
  EXPECT_EQ(limit["pairs"], 4000);
  EXPECT_EQ(limit["ended_by"], "pair_limit");
  EXPECT_EQ(limit["unpaired_primary"], 3);
  EXPECT_EQ(limit["unpaired_secondary"], 3);

  const Json& stopped = days[1]["hours"][5];
  // The stopping hour still counts as combined and is not after the stop itself. It yields no
  // pair, because the bad field is in its first record.
  EXPECT_EQ(stopped["state"], "combined");
  EXPECT_EQ(stopped["after_stop"], false);
  EXPECT_EQ(stopped["ended_by"], "stop");
  EXPECT_EQ(stopped["pairs"], 0);
  EXPECT_EQ(stopped["primary_records"], 2);
  EXPECT_EQ(stopped["stop"], stop);
  EXPECT_EQ(days[1]["hours"][4]["after_stop"], false);
  // Hours after the stop, including those on later days, are marked after_stop.
  EXPECT_EQ(days[1]["hours"][6]["after_stop"], true);
  EXPECT_EQ(days[2]["hours"][0]["after_stop"], true);

  const Json& totals = report["totals"];
  EXPECT_EQ(totals["days"], 3);
  // Day 100 combines hours 0, 2, 3 and 4, and day 101 combines hours 0 and 5. Of 72 hours, 66 are
  // skipped.
  EXPECT_EQ(totals["hours_combined"], 4 + 2);
  EXPECT_EQ(totals["hours_skipped"], 20 + 22 + 24);
  EXPECT_EQ(totals["lines"], 17 + 4000);
  EXPECT_EQ(totals["lines_after_stop"], 0);
  // 3 from the gap in hour 2, 3 left by the pair limit, and the 2 primaries of the stopping hour.
  EXPECT_EQ(totals["unpaired_primary"], 3 + 3 + 2);
  EXPECT_EQ(totals["misaligned_pairs"], 4);
  // Day 100 (incomplete) and day 102 (stale). Day 101's file ends at the stop, which counts as
  // matching.
  EXPECT_EQ(totals["day_files_not_matching"], 2);
  // Four stretches of skipped hours, two day files, a day without hourly
  // files, five findings in hours and the stop.
  EXPECT_EQ(totals["findings"], 4 + 2 + 1 + 5 + 1);
}

TEST_F(FaultyCruise, TextReportNamesDayHourFileAndLineMostSeriousFirst) {
  run_corvane_and_spoil_day_files();
  RunResult result = run_audit(cruise_.dir().path());
  EXPECT_EQ(result.exit_status, 1);
  // Names under the run directory, shown as <dir>.
  std::string text = result.out;
  // Replaces every occurrence of the temporary directory's path, so the expected lines hold no
  // machine-dependent names.
  for (std::size_t at; (at = text.find(cruise_.dir().path())) != std::string::npos;)
    text.replace(at, cruise_.dir().path().size(), "<dir>");
  std::vector<std::string> lines;
  // Splits on '\n'. A final piece without a newline would be dropped.
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  // Findings are listed by seriousness: the stop, then the day files, then misalignment and stale
  // fields, then skipped and unpaired records. Consecutive skipped hours with the same cause are
  // merged into one stretch, even across a day boundary.
  const std::vector<std::string> expected = {
      "settings ship.inp: primary 'p', secondary 's', days 100 to 102, year 4",
      "day 100  ship04100.dat  hours  4 combined, 20 skipped      17 lines  incomplete",
      "  hour 01: skipped; 4 records lost (4 hour skipped)",
      "  hour 02: 7 lines; 3 records lost (3 unpaired); 4 pairs misaligned",
      "  hour 03: 3 lines; 2 fields from earlier comma columns",
      "  hour 04: 2 lines; 1 field as asterisks",
      "  day 100: 7 records lost (4 hour skipped, 3 unpaired); 4 pairs misaligned; 2 fields from earlier comma "
      "columns; 1 field as asterisks",
      "day 101  ship04101.dat  hours  2 combined, 22 skipped    4000 lines  matches_to_stop",
      "  hour 00: 4000 lines; 6 records lost (6 beyond the pair limit)",
      "  hour 05: 0 lines; 4 records lost (4 after the stop)",
      "  day 101: 10 records lost (6 beyond the pair limit, 4 after the stop)",
      "day 102  ship04102.dat  hours  0 combined, 24 skipped       0 lines  stale",
      "totals: 3 days, 6 hours combined, 66 skipped, 4017 lines; 17 records lost (4 hour skipped, 3 unpaired, 6 "
      "beyond the pair limit, 4 after the stop); 4 pairs misaligned; 2 fields from earlier comma columns; 1 field as "
      "asterisks",
      "13 findings, the most serious first:",
      "  day 101 hour 05: corvane would end the run with condition 64 (input conversion error): "
      "<dir>/p0410105.p01 line 2 column 21: '1O.8'",
      "  day 100: <dir>/ship04100.dat holds only the first part of its 17 lines (an interrupted run)",
      "  day 102: <dir>/ship04102.dat keeps content of an earlier run; this run writes no line to it",
      "  day 100 hour 02: pairs more than 1 s apart: 4 (<dir>/ship04100.dat lines 9-12), the first pair 4 (primary "
      "line 5, secondary line 5: 60.200 s); <dir>/s0410002.p02 has no records for 60.0 s after its line 4 "
      "(02:00:02.2 to 02:01:03.2)",
      "  day 100 hour 03: fields read between comma columns of an earlier record: 2; the first: <dir>/p0410003.p01 "
      "line 3 is cut short (11 characters: '0001000,a,b'): course 0.0, speed 0.0 written from an earlier record's "
      "comma columns (<dir>/ship04100.dat line 14)",
      "  day 100 hour 04: fields written as asterisks: 1, as NaN: 0",
      "  day 100 hour 01: skipped: the secondary file <dir>/s0410001.p02: file not found (29)",
      "  day 100 hour 02: records left unpaired: 3 primary, 0 secondary, from line 9 of <dir>/p0410002.p01 "
      "(<dir>/s0410002.p02 ends first)",
      "  day 100 hours 05-23: 19 hours skipped: the primary files <dir>/p0410005.p01 to <dir>/p0410023.p01: file not "
      "found (29)",
      "  day 101 hour 00: the 4000-pair limit leaves records unpaired: 3 primary, 3 secondary (<dir>/p0410100.p01, "
      "<dir>/s0410100.p02)",
      "  day 101 hours 01-04: 4 hours skipped: the primary files <dir>/p0410101.p01 to <dir>/p0410104.p01: file not "
      "found (29)",
      "  day 101 hour 06 to day 102 hour 23: 42 hours skipped: the primary files <dir>/p0410106.p01 to "
      "<dir>/p0410223.p01: file not found (29)",
      "  day 102: no hourly file of either stream",
  };
  EXPECT_EQ(lines, expected);
}

TEST(AuditCleanCruise, SaysSoInOneLineAndEndsWithZero) {
  // A one-day cruise where every hour is aligned, so corvane's output is the only input to
  // compare.
  Cruise cruise(7, 7);
  whole_day(cruise, 7);
  ASSERT_EQ(testing::run_corvane(cruise.dir().path()).exit_status, 0);
  RunResult result = run_audit(cruise.dir().path());
  EXPECT_EQ(result.exit_status, 0) << result.out;
  // A report without findings is a single line, and exit status 0 comes with it.
  EXPECT_EQ(result.out,
            "clean: 1 days, 24 hours, 72 lines; nothing skipped, dropped or misaligned, and every day file holds "
            "exactly this run's lines\n");
  const Json report = audit_json(cruise.dir().path(), 0);
  EXPECT_EQ(report["totals"]["findings"], 0);
  EXPECT_EQ(report["runs"][0]["days"][0]["day_file_state"], "matches");
}

TEST(AuditCleanCruise, MaxSkewSetsWhatCountsAsAligned) {
  Cruise cruise(7, 7);
  whole_day(cruise, 7);
  ASSERT_EQ(testing::run_corvane(cruise.dir().path()).exit_status, 0);
  // With a 0.1 s limit, every pair's 0.2 s skew counts as misaligned: all 72 pairs. That makes the
  // first pair of any hour the first misaligned one, and the exit status 1.
  const Json tight = audit_json(cruise.dir().path(), 1, {"--max-skew", "0.1"});
  EXPECT_EQ(tight["max_skew_s"], 0.1);
  EXPECT_EQ(tight["totals"]["misaligned_pairs"], 72);
  EXPECT_EQ(tight["runs"][0]["days"][0]["hours"][5]["first_misaligned"]["pair"], 1);
}

TEST(AuditSettings, RefusedSettingsFileIsTheStopAndNothingIsCreated) {
  struct Case {
    // column is null where a case names no column.
    const char* content;  // nullptr: no settings file
    int condition, line;
    Json column;
    const char* text;
  };
  const Case cases[] = {
      {nullptr, 24, 1, nullptr, ""},
      {"p\ns\n", 24, 3, nullptr, ""},
      {"p\ns\n  12a 13\n4\n", 59, 3, 3, "12a"},
      {"p\ns\n1 99999999999\n4\n", 64, 3, 3, "99999999999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content ? c.content : "(none)");
    TempDir dir;
    if (c.content) dir.write("ship.inp", c.content);
    const Json report = audit_json(dir.path(), 1);
    ASSERT_TRUE(report["stop"].is_object());
    EXPECT_EQ(report["stop"]["condition"], c.condition);
    EXPECT_EQ(report["stop"]["file"], dir.file("ship.inp"));
    EXPECT_EQ(report["stop"]["line"], c.line);
    EXPECT_EQ(report["stop"]["column"], c.column);
    EXPECT_EQ(report["stop"]["text"], c.text);
    EXPECT_EQ(report["stop"]["day"], nullptr);
    // A refused settings file stops the audit before any day is listed.
    EXPECT_EQ(report["runs"][0]["days"].size(), 0u);
    // The audit creates no settings file where none existed.
    EXPECT_EQ(dir.exists("ship.inp"), c.content != nullptr);
  }
}

TEST(AuditSettings, OddValuesAndMissingDirectoriesAreFindings) {
  TempDir dir;
  // Year 104 and a first day after the last day each produce one finding, in that order.
  dir.write("ship.inp", "nowhere/p\ns\n5 4\n104\n");
  Json report = audit_json(dir.path(), 1);
  std::vector<std::string> kinds;
  for (const Json& f : report["findings"]) kinds.push_back(f["kind"]);
  EXPECT_EQ(kinds, (std::vector<std::string>{"year_out_of_range", "empty_range"}));

  // Days 999 and 1000 lie under a primary directory that does not exist. Its 48 skipped hours are
  // reported once, as a missing_directory finding, not as separate skipped stretches.
  dir.write("ship.inp", "nowhere/p\ns\n999 1000\n4\n");
  report = audit_json(dir.path(), 1);
  kinds.clear();
  for (const Json& f : report["findings"]) kinds.push_back(f["kind"]);
  // One finding per cause: the 48 hours skipped are the missing directory's.
  EXPECT_EQ(kinds, (std::vector<std::string>{"day_out_of_range", "missing_directory", "day_without_hourly_files",
                                             "day_file_missing"}));
  EXPECT_EQ(findings_of(report, "missing_directory"),
            (std::vector<std::string>{"day 999 hour 00 to day 1000 hour 23: 48 hours skipped: the primary stream's "
                                      "directory " + dir.file("nowhere") + " does not exist"}));
  EXPECT_EQ(findings_of(report, "day_without_hourly_files"),
            (std::vector<std::string>{"days 999-1000: 2 days without an hourly file of either stream"}));
  // findings[1] is the missing_directory finding: 2 days of 24 hours, ending at day 1000 hour 23.
  EXPECT_EQ(report["findings"][1]["count"], 48);
  EXPECT_EQ(report["findings"][1]["last_day"], 1000);
  EXPECT_EQ(report["findings"][1]["last_hour"], 23);
  // Day 1000 does not fit the three-digit day field, so the name shows asterisks there.
  EXPECT_EQ(report["runs"][0]["days"][1]["day_file"], dir.file("ship04***.dat"));
  // The audit only reads, so no day file appears for day 999.
  EXPECT_FALSE(dir.exists("ship04999.dat"));
}

TEST(AuditSettings, BytesThatAreNotUtf8AreEscapedInTheJson) {
  TempDir dir;
  // Byte 0xFF is not valid UTF-8, while C3 A9 is a valid two-byte character.
  dir.write("ship.inp", "d\xff\xc3\xa9/p\ns\n1 1\n4\n");
  const Json report = audit_json(dir.path(), 1);  // parses only if valid
  // The invalid byte becomes the four characters \xFF, while the valid character is kept as it is.
  EXPECT_EQ(report["runs"][0]["settings"]["primary_prefix"], "d\\xFF\xc3\xa9/p");
  EXPECT_EQ(report["runs"][0]["days"][0]["hours"][0]["file"], dir.file("d\\xFF\xc3\xa9/p0400100.p01"));
}

TEST(AuditHours, FileHeldByAnotherProgramIsSkippedAsInUse) {
  Cruise cruise(7, 7);
  cruise.aligned(7, 0, 3);
  // Holds a write lock on the secondary file while the audit runs, and returns a descriptor that
  // is closed at the end.
  const int held = testing::hold_write_lock(cruise.path(Cruise::name(7, 0, 's')));
  ASSERT_GE(held, 0);
  const Json report = audit_json(cruise.dir().path(), 1);
  const Json& hour = report["runs"][0]["days"][0]["hours"][0];
  EXPECT_EQ(hour["state"], "skipped");
  EXPECT_EQ(hour["skipped_stream"], "secondary");
  // 30 is the condition for a file another program holds.
  EXPECT_EQ(hour["condition"], 30);
  close(held);
}

TEST(AuditHours, DayFileThatCannotBeOpenedIsTheStopAndLaterHoursAreMarked) {
  Cruise cruise(7, 8);
  cruise.aligned(7, 0, 3);
  cruise.aligned(8, 0, 3);
  // A directory in the day file's place cannot be opened as a file, which makes condition 9 the
  // stop at day 8, with no hour.
  std::filesystem::create_directory(cruise.path("ship04008.dat"));
  const Json report = audit_json(cruise.dir().path(), 1);
  EXPECT_EQ(report["stop"], Json({{"condition", 9}, {"file", cruise.path("ship04008.dat")}, {"line", nullptr},
                                  {"column", nullptr}, {"text", ""}, {"day", 8}, {"hour", nullptr}}));
  EXPECT_EQ(findings_of(report, "stop"),
            (std::vector<std::string>{"day 8: corvane would end the run with condition 9 (permission to access file denied): " +
                                      cruise.path("ship04008.dat")}));
  EXPECT_EQ(report["runs"][0]["days"][0]["hours"][0]["after_stop"], false);
  EXPECT_EQ(report["runs"][0]["days"][1]["hours"][0]["after_stop"], true);
  // Hours after the stop are still read and paired.
  EXPECT_EQ(report["runs"][0]["days"][1]["hours"][0]["pairs"], 3);
  // corvane writes none of day 8's lines: no file is what it leaves.
  const Json& day8 = report["runs"][0]["days"][1];
  EXPECT_EQ(day8["day_file_state"], "matches_to_stop");
  EXPECT_EQ(day8["lines"], 0);
  // The 3 pairs of day 8 hour 0 fall after the stop.
  EXPECT_EQ(day8["lines_after_stop"], 3);
  EXPECT_EQ(report["totals"]["lines"], 3);
  EXPECT_EQ(report["totals"]["lines_after_stop"], 3);
  EXPECT_EQ(report["totals"]["day_files_not_matching"], 1) << "day 7's, as corvane has not run";
}

// A stop in day 7 leaves day 8 to no run: its day file, missing or empty, is no finding.
TEST(AuditStop, DaysAfterTheStopWriteNoLine) {
  Cruise cruise(7, 8);
  // The second primary record holds the bad speed, so only the first record becomes a day-7 line
  // before the stop.
  cruise.write(7, 0, 'p', {Cruise::primary(0), Cruise::primary(1, "1O.8")});
  cruise.write(7, 0, 's', Cruise::secondaries(0, 2));
  cruise.aligned(8, 0, 3);
  // The first pass has no day-8 file. The second writes an empty one, and both count as
  // matches_to_stop.
  for (const bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "empty" : "missing");
    if (empty) cruise.dir().write(day_file(8), "");
    const Json report = audit_json(cruise.dir().path(), 1);
    const Json& day8 = report["runs"][0]["days"][1];
    EXPECT_EQ(day8["day_file_state"], "matches_to_stop");
    EXPECT_EQ(day8["lines"], 0);
    EXPECT_EQ(day8["lines_after_stop"], 3);
    EXPECT_EQ(report["totals"]["lines"], 1);
    EXPECT_EQ(report["totals"]["lines_after_stop"], 3);
    std::string missing = "day 7: ";
    // corvane has not run here, so day 7's file is missing while its single line is still
    // expected.
    missing += cruise.path(day_file(7)) + " is missing (1 lines to write)";
    EXPECT_EQ(findings_of(report, "day_file_missing"), std::vector<std::string>{missing});
    EXPECT_EQ(report["totals"]["day_files_not_matching"], 1);
  }
}

TEST(AuditUsage, BadUsageOrDirectoryEndsWithTwo) {
  TempDir dir;
  // A directory that does not exist ends with status 2, as does an unknown option or a skew that
  // is not a number.
  EXPECT_EQ(run_audit(dir.file("absent")).exit_status, 2);
  EXPECT_EQ(run_audit(dir.path(), {"--no-such-option"}).exit_status, 2);
  EXPECT_EQ(run_audit(dir.path(), {"--max-skew", "x"}).exit_status, 2);
  RunResult help = run_audit(dir.path(), {"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_NE(help.out.find("--max-skew"), std::string::npos);
}

// A bad field in hour 1's second record: corvane writes hour 0 and the record
// before it, then stops; the audit reads on through hours 2 and 3.
TEST(AuditStop, DayFileEndingAtTheStopIsWhatCorvaneWrites) {
  Cruise cruise(100, 100);
  for (int hour = 0; hour < 4; ++hour) cruise.aligned(100, hour, 3);
  // Overwrites hour 1's primary file: its second record holds the bad speed, while hours 0, 2 and
  // 3 stay aligned.
  cruise.write(100, 1, 'p', {Cruise::primary(0), Cruise::primary(1, "1O.8"), Cruise::primary(2)});
  ASSERT_NE(testing::run_corvane(cruise.dir().path()).exit_status, 0);
  const std::string written = cruise.dir().read(day_file(100));
  // Hour 0's 3 lines plus hour 1's first record: 4 lines of 44 bytes.
  ASSERT_EQ(written.size(), 4u * 44u);

  struct Case {
    const char* name;
    std::string file;
    const char* state;
    std::string finding;  // the day file's own finding; none when empty
  };
  const Case cases[] = {
      {"as corvane leaves it", written, "matches_to_stop", ""},
      {"cut before the stop", written.substr(0, 3 * 44), "incomplete", "day_file_incomplete"},
      {"a line past the stop", written + written.substr(0, 44), "differs", "day_file_differs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cruise.dir().write(day_file(100), c.file);
    const Json report = audit_json(cruise.dir().path(), 1);
    const Json& day = report["runs"][0]["days"][0];
    EXPECT_EQ(day["day_file_state"], c.state);
    EXPECT_EQ(day["lines"], 4);
    // Hours 2 and 3, 3 pairs each, lie past the stop.
    EXPECT_EQ(day["lines_after_stop"], 2 * 3);
    EXPECT_EQ(findings_of(report, "stop").size(), 1u);
    EXPECT_EQ(findings_of(report, "day_file_incomplete").size(), c.finding == "day_file_incomplete" ? 1u : 0u);
    EXPECT_EQ(findings_of(report, "day_file_differs").size(), c.finding == "day_file_differs" ? 1u : 0u);
    EXPECT_EQ(report["totals"]["day_files_not_matching"], c.finding.empty() ? 0 : 1);
    EXPECT_EQ(day["first_differing_line"], c.finding == "day_file_differs" ? Json(5) : Json(nullptr));
    if (c.finding == "day_file_incomplete") {
      EXPECT_EQ(findings_of(report, "day_file_incomplete"),
                std::vector<std::string>{"day 100: " + cruise.path(day_file(100)) +
                                         " holds only the first part of its 4 lines (an interrupted run)"});
    }
  }
  RunResult text = run_audit(cruise.dir().path());
  // The text report's day line gives the first differing line and the count of lines not written
  // past the stop.
  EXPECT_NE(text.out.find("4 lines  differs from line 5, 6 lines past the stop not written\n"), std::string::npos) << text.out;
}

// The example cruise: every day file missing before corvane runs, and every
// one matching after.
TEST(AuditExampleCruise, DayFilesMissingBeforeAndMatchingAfterCorvane) {
  TempDir dir;
  // CORVANE_SOURCE_DIR is supplied by the build. The cruise is copied so that running corvane
  // writes only into the temporary directory.
  std::filesystem::copy(std::filesystem::path(CORVANE_SOURCE_DIR) / "examples" / "cruise", dir.path(),
                        std::filesystem::copy_options::recursive);
  // The first pass audits before corvane has run and then runs it. The second pass audits its
  // output, and the expected line counts are the same in both passes.
  for (const char* expected_state : {"missing", "matches"}) {
    SCOPED_TRACE(expected_state);
    const Json report = audit_json(dir.path(), 1);  // the example skips hours on purpose
    ASSERT_EQ(report["runs"][0]["days"].size(), 3u);
    for (const Json& day : report["runs"][0]["days"]) EXPECT_EQ(day["day_file_state"], expected_state) << day["day"];
    EXPECT_EQ(report["totals"]["lines"], 454 + 420 + 425);
    ASSERT_EQ(testing::run_corvane(dir.path()).exit_status, 0);
  }
}

}  // namespace
}  // namespace corvane
