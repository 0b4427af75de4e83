// corvane-audit over a cruise of several settings files: one report, one
// JSON document, the days of each run labelled with its year.
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string>
#include <vector>

#include "run_corvane.h"
#include "temp_dir.h"

namespace corvane {
namespace {

using Json = nlohmann::json;
using testing::RunResult;
using testing::TempDir;

RunResult run_audit(const std::string& directory, std::vector<std::string> options) {
  return testing::run_in_child([&] {
    std::vector<std::string> words = testing::test_wrapper();
    words.insert(words.end(), {CORVANE_AUDIT_BINARY, "--dir", directory});
    words.insert(words.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    std::abort();
  });
}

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

}  // namespace
}  // namespace corvane
