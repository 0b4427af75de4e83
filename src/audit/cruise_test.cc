// corvane-audit over a cruise of several settings files: one report, one
// JSON document, the days of each run labelled with its year.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <map>
#include <set>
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

TEST(AuditCruise, SettingsFilesAreRunsOfOneReportAndADayNamedTwiceIsAFinding) {
  TempDir dir;
  dir.write("end.inp", "p\ns\n365 366\n24\n");
  dir.write("start.inp", "p\ns\n1 1\n25\n");
  dir.write("again.inp", "p\ns\n366 366\n24\n");
  const std::vector<std::string> settings = {"--settings", "end.inp", "--settings", "start.inp",
                                             "--settings", "again.inp"};
  std::vector<std::string> json_options = settings;
  json_options.push_back("--json");
  RunResult result = run_audit(dir.path(), json_options);
  ASSERT_EQ(result.exit_status, 1) << result.err;
  const Json report = Json::parse(result.out);
  EXPECT_EQ(report["schema_version"], 2);
  ASSERT_EQ(report["runs"].size(), 3u);
  const char* files[] = {"end.inp", "start.inp", "again.inp"};
  const std::vector<std::vector<int>> days = {{365, 366}, {1}, {366}};
  const int years[] = {24, 25, 24};
  for (std::size_t r = 0; r < 3; ++r) {
    const Json& run = report["runs"][r];
    EXPECT_EQ(run["settings_file"], files[r]);
    EXPECT_EQ(run["settings"]["year"], years[r]);
    EXPECT_EQ(run["stop"], nullptr);
    ASSERT_EQ(run["days"].size(), days[r].size());
    for (std::size_t d = 0; d < days[r].size(); ++d) {
      EXPECT_EQ(run["days"][d]["day"], days[r][d]);
      EXPECT_EQ(run["days"][d]["year"], years[r]);
    }
  }
  EXPECT_EQ(report["totals"]["days"], 4);
  int named_twice = 0;
  for (const Json& f : report["findings"]) {
    if (f["kind"] != "day_in_two_runs") continue;
    ++named_twice;
    EXPECT_EQ(f["message"],
              "days 366 to 366 of year 24 are named by both end.inp and again.inp: the later run writes their day "
              "files again");
  }
  EXPECT_EQ(named_twice, 1);

  RunResult text = run_audit(dir.path(), settings);
  EXPECT_NE(text.out.find("day 366  ship24366.dat  hours  0 combined, 24 skipped       0 lines  missing\n"
                          "settings start.inp: primary 'p', secondary 's', days 1 to 1, year 25\n"
                          "day   1  ship25001.dat"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("  year 25 day 1: no hourly file of either stream\n"), std::string::npos) << text.out;
}

TEST(AuditCruise, EachSettingsFileIsReadAsCorvaneReadsShipInp) {
  TempDir dir;
  dir.write("ship.inp", "p\ns\n7 7\n4\n");
  dir.write("short.inp", "p\ns\n");
  const Json report = Json::parse(run_audit(dir.path(), {"--settings", "short.inp", "--json"}).out);
  ASSERT_EQ(report["runs"].size(), 1u);
  EXPECT_EQ(report["runs"][0]["settings_file"], "short.inp");
  ASSERT_TRUE(report["runs"][0]["stop"].is_object());
  EXPECT_EQ(report["runs"][0]["stop"]["file"], dir.file("short.inp"));
  EXPECT_EQ(report["stop"], report["runs"][0]["stop"]);
  EXPECT_EQ(run_audit(dir.path(), {"--settings", "absent.inp"}).exit_status, 1) << "a missing one is a finding";
}

std::string stamp(int second) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d%05d", second / 60, second % 60 * 1000);
  return text;
}

// An hourly file with a record for each of `seconds`; a secondary record lies 0.2 s later.
std::string hourly(char stream, const std::vector<int>& seconds, int hour = 0) {
  char header[32];
  std::snprintf(header, sizeof header, "HDR      %02d 00\r\n", hour);
  std::string bytes = header;
  for (int s : seconds) {
    bytes += stream == 'p' ? stamp(s) + ",a,b,c,d,e,f,12.5,270.0,rest\r\n"
                           : stamp(s).substr(0, 4) + "200,270.2,T\r\n";
  }
  return bytes;
}

std::vector<int> range(int from, int to) {
  std::vector<int> seconds;
  for (int s = from; s < to; ++s) seconds.push_back(s);
  return seconds;
}

// Across the year end: a 60 s gap in the secondary stream of 2024 day 366,
// a primary line cut short on 2025 day 1; corvane has run both settings files.
TEST(AuditCruise, YearEndCruiseNamesEveryFaultWithItsFileLineAndDayFileLines) {
  TempDir dir;
  dir.write("ship.inp", "p\ns\n366 366\n24\n");
  std::vector<int> gyro = range(0, 200);
  for (int s : range(260, 600)) gyro.push_back(s);
  dir.write("p2436600.p01", hourly('p', range(0, 600)));
  dir.write("s2436600.p02", hourly('s', gyro));
  ASSERT_EQ(testing::run_corvane(dir.path()).exit_status, 0);
  dir.write("ship.inp", "p\ns\n1 1\n25\n");
  std::string primary = hourly('p', range(0, 3));
  primary.replace(primary.find(stamp(1)), std::string(stamp(1) + ",a,b,c,d,e,f,12.5,270.0,rest").size(), stamp(1) + ",a,b");
  dir.write("p2500100.p01", primary);
  dir.write("s2500100.p02", hourly('s', range(0, 3)));
  ASSERT_EQ(testing::run_corvane(dir.path()).exit_status, 0);
  dir.write("end.inp", "p\ns\n366 366\n24\n");

  RunResult result = run_audit(dir.path(), {"--settings", "end.inp", "--settings", "ship.inp", "--json"});
  ASSERT_EQ(result.exit_status, 1) << result.err;
  const Json report = Json::parse(result.out);
  // Besides the hours 01-23 without files, skipped.
  std::map<std::string, Json> by_kind;
  for (const Json& f : report["findings"])
    if (f["kind"] != "hour_skipped") by_kind.emplace(f["kind"], f);
  ASSERT_EQ(by_kind.size(), 3u) << report["findings"].dump(1);
  const Json& misaligned = by_kind["misaligned"];
  EXPECT_EQ(misaligned["rank"], 1);
  EXPECT_EQ(misaligned["kind"], "misaligned");
  EXPECT_EQ(misaligned["severity"], "misaligned");
  EXPECT_EQ(misaligned["count"], 340);  // pairs 201-540, whose gyro record is 60 s late
  EXPECT_EQ(misaligned["file"], dir.file("s2436600.p02"));
  EXPECT_EQ(misaligned["line"], 201);  // the gap follows the record of second 199
  EXPECT_EQ(misaligned["year"], 24);
  EXPECT_EQ(misaligned["day"], 366);
  EXPECT_EQ(misaligned["hour"], 0);
  EXPECT_EQ(misaligned["day_file"], dir.file("ship24366.dat"));
  EXPECT_EQ(misaligned["day_file_lines"], Json::array({201, 540}));
  EXPECT_EQ(misaligned["cause"]["kind"], "gap");
  EXPECT_EQ(misaligned["cause"]["stream"], "secondary");
  EXPECT_EQ(misaligned["cause"]["after_line"], 201);
  EXPECT_NEAR(misaligned["cause"]["seconds"].get<double>(), 60.0, 1e-6);
  EXPECT_EQ(misaligned["suggestion"], Json({{"leave_out_file", dir.file("p2436600.p01")},
                                            {"first_line", 202},
                                            {"last_line", 261},
                                            {"pairs_realigned", 340}}));
  EXPECT_EQ(misaligned["suggestion"]["pairs_realigned"], misaligned["count"]);

  const Json& short_line = by_kind["stale_comma_fields"];
  EXPECT_EQ(short_line["kind"], "stale_comma_fields");
  EXPECT_EQ(short_line["count"], 2);
  EXPECT_EQ(short_line["file"], dir.file("p2500100.p01"));
  EXPECT_EQ(short_line["line"], 3);
  EXPECT_EQ(short_line["year"], 25);
  EXPECT_EQ(short_line["day"], 1);
  EXPECT_EQ(short_line["text"], stamp(1) + ",a,b");
  EXPECT_EQ(short_line["day_file"], dir.file("ship25001.dat"));
  EXPECT_EQ(short_line["day_file_lines"], Json::array({2, 2}));
  EXPECT_EQ(short_line["suggestion"], nullptr);

  // The primary records left over once the gyro file ends: from the line after the last pair.
  const Json& lost = by_kind["unpaired"];
  EXPECT_EQ(lost["kind"], "unpaired");
  EXPECT_EQ(lost["day"], 366);
  EXPECT_EQ(lost["file"], dir.file("p2436600.p01"));
  EXPECT_EQ(lost["line"], 542);
  EXPECT_EQ(lost["count"], 60);
  EXPECT_EQ(report["totals"]["records_lost"]["unpaired"], 60);
  EXPECT_EQ(report["runs"][0]["days"][0]["day_file_state"], "matches");
  EXPECT_EQ(report["runs"][1]["days"][0]["day_file_state"], "matches");
}

// A small cruise with every kind of finding, in six settings files: the end
// of 2024 (a gap, a short line, a value too large, skipped hours, the pair
// limit, a FIFO, day files that differ, are cut short or stale), the start
// of 2025 (a bad field where corvane stops, and another after it), a day
// named twice with a missing directory, days past 999, odd numbers and a
// settings file that is not there. Its text report is checked in whole.
TEST(AuditCruise, TextReportOfACruiseWithEveryKindOfFinding) {
  TempDir dir;
  const auto name = [](char stream, int year, int day, int hour) {
    char text[32];
    std::snprintf(text, sizeof text, "%c%02d%03d%02d.p0%c", stream, year, day, hour, stream == 'p' ? '1' : '2');
    return std::string(text);
  };
  const auto both = [&](int year, int day, int hour, const std::vector<int>& primary, const std::vector<int>& secondary) {
    dir.write(name('p', year, day, hour), hourly('p', primary, hour));
    dir.write(name('s', year, day, hour), hourly('s', secondary, hour));
  };
  // 2024 day 364: clean. Day 365: hour 0 a 30 s gap in the secondary stream,
  // hour 1 a primary line cut short, hour 2 a speed too large for its field,
  // hour 3 no secondary file, hour 4 over the pair limit. Day 366: nothing.
  dir.write("end.inp", "p\ns\n364 366\n24\n");
  both(24, 364, 0, range(0, 3), range(0, 3));
  std::vector<int> gyro = range(0, 40);
  for (int s : range(70, 120)) gyro.push_back(s);
  both(24, 365, 0, range(0, 120), gyro);
  std::string cut = hourly('p', range(0, 3), 1);
  const std::string whole = stamp(1) + ",a,b,c,d,e,f,12.5,270.0,rest";
  cut.replace(cut.find(whole), whole.size(), stamp(1) + ",a,b");
  dir.write(name('p', 24, 365, 1), cut);
  dir.write(name('s', 24, 365, 1), hourly('s', range(0, 3), 1));
  std::string large = hourly('p', range(0, 2), 2);
  large.replace(large.find(",12.5,"), 6, ",1E5,");
  dir.write(name('p', 24, 365, 2), large);
  dir.write(name('s', 24, 365, 2), hourly('s', range(0, 2), 2));
  dir.write(name('p', 24, 365, 3), hourly('p', range(0, 2), 3));
  both(24, 365, 4, range(0, 4002), range(0, 4001));
  dir.write(name('p', 24, 365, 5), hourly('p', range(0, 2), 5));
  // 2025 day 1: hour 1 a field that is not a number, hour 2 another; day 2 after the stop.
  dir.write("start.inp", "p\ns\n1 2\n25\n");
  both(25, 1, 0, range(0, 2), range(0, 2));
  for (int hour : {1, 2}) {
    std::string bad = hourly('p', range(0, 2), hour);
    bad.replace(bad.rfind(",12.5,"), 6, ",1O.8,");
    dir.write(name('p', 25, 1, hour), bad);
    dir.write(name('s', 25, 1, hour), hourly('s', range(0, 2), hour));
  }
  both(25, 2, 0, range(0, 2), range(0, 2));
  for (const char* settings : {"end.inp", "start.inp"}) {
    dir.write("ship.inp", dir.read(settings));
    testing::run_corvane(dir.path());
  }
  // After corvane: day files spoilt, and a FIFO where hour 5's secondary file was missing.
  std::string day364 = dir.read("ship24364.dat");
  day364[44 + 20] = '9';
  dir.write("ship24364.dat", day364);
  dir.write("ship24365.dat", dir.read("ship24365.dat").substr(0, 44 * 10));
  dir.write("ship24366.dat", "an earlier run's line\r\n");
  ASSERT_EQ(mkfifo(dir.file(name('s', 24, 365, 5)).c_str(), 0644), 0);
  // Day 366 again, with a primary directory that is not there; days past 999,
  // whose hourly and day files share the name '***'; odd numbers; no file at all.
  dir.write("again.inp", "nav2/p\ns\n366 366\n24\n");
  dir.write("wide.inp", "p\ns\n1000 1001\n4\n");
  dir.write("p04***00.p01", hourly('p', range(0, 2)));
  dir.write("s04***00.p02", hourly('s', range(0, 2)));
  dir.write("odd.inp", "p\ns\n5 4\n104\n");

  RunResult result = run_audit(dir.path(), {"--settings", "end.inp", "--settings", "start.inp", "--settings",
                                            "again.inp", "--settings", "wide.inp", "--settings", "odd.inp",
                                            "--settings", "absent.inp"});
  EXPECT_EQ(result.exit_status, 1) << result.err;
  // Names under the run directory, shown as <dir>.
  const auto shown = [&](std::string text) {
    for (std::size_t at; (at = text.find(dir.path())) != std::string::npos;) text.replace(at, dir.path().size(), "<dir>");
    return text;
  };
  const std::string text = shown(result.out);
  std::ifstream golden(std::string(CORVANE_SOURCE_DIR) + "/src/audit/testdata/cruise_report.txt", std::ios::binary);
  std::stringstream expected;
  expected << golden.rdbuf();
  EXPECT_EQ(text, expected.str());

  // The same findings in the JSON, in the same order, each with the same keys.
  std::vector<std::string> options = {"--json"};
  for (const char* settings : {"end.inp", "start.inp", "again.inp", "wide.inp", "odd.inp", "absent.inp"})
    options.insert(options.end(), {"--settings", settings});
  const nlohmann::ordered_json report = nlohmann::ordered_json::parse(run_audit(dir.path(), options).out);
  ASSERT_EQ(report["findings"].size(), 32u);
  std::vector<std::string> keys = {"rank", "kind", "severity", "count", "file", "line", "year", "day", "hour",
                                   "last_day", "last_hour", "day_file", "day_file_lines", "message", "suggestion",
                                   "cause", "subject", "other_file", "file_kind", "condition", "column", "text"};
  std::set<std::string> kinds;
  std::string messages;
  int rank = 0;
  for (const nlohmann::ordered_json& f : report["findings"]) {
    std::vector<std::string> found;
    for (const auto& item : f.items()) found.push_back(item.key());
    std::vector<std::string> wanted = keys;
    if (f["kind"] == "shared_day_file") wanted.push_back("earlier_day");
    EXPECT_EQ(found, wanted) << f.dump();
    EXPECT_EQ(f["rank"], ++rank);
    messages += "  ";
    messages += shown(f["message"]) + "\n";
    kinds.insert(f["kind"]);
  }
  EXPECT_NE(text.find(messages), std::string::npos) << messages;
  EXPECT_EQ(kinds.size(), 21u) << "every kind of finding";
}

}  // namespace
}  // namespace corvane
