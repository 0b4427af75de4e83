// The exports end to end: corvane writes the day files, corvane-audit writes
// the NetCDF and CSV files of the same run, and Python (xarray, csv) checks
// them against the day files and the audit's JSON.
#include "audit/export_feed.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "audit/exports/netcdf_export.h"
#include "audit/exports/position.h"
#include "run_audit.h"
#include "run_corvane.h"
#include "temp_dir.h"

namespace corvane::audit {
namespace {

using testing::RunResult;
using testing::TempDir;

constexpr const char* kPython = "/usr/bin/python3";

using testing::run_audit;

struct Ran {
  std::string output;
  int status;
};

Ran run(const std::string& command) {
  Ran ran{"", -1};
  std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return ran;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) ran.output.append(buffer, n);
  ran.status = pclose(pipe);
  return ran;
}

// Hourly files of year 4, prefixes "p" and "s"; a record by its second in the
// hour, the secondary 0.2 s later. The primary record is a navigation record:
// stamp, latitude, N, longitude, E, two fields, speed (8), course (9).
std::string stamp(int second, int extra_ms) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d%05d", second / 60, second % 60 * 1000 + extra_ms);
  return text;
}
std::string primary(int second, const std::string& speed = "12.5") {
  char position[64];
  std::snprintf(position, sizeof position, ",54%02d.%04d,N,010%02d.5000,W,x,y,", 10 + second % 40, second * 37 % 10000,
                second % 50);
  return stamp(second, 0) + position + speed + ",270.0,rest";
}
std::string secondary(int second) { return stamp(second, 200) + ",270.2,T"; }

void write_hour(const TempDir& dir, int day, int hour, char stream, const std::vector<std::string>& records,
                int year = 4) {
  char name[32];
  std::snprintf(name, sizeof name, "%c%02d%03d%02d.p0%c", stream, year, day, hour, stream == 'p' ? '1' : '2');
  char header[32];
  std::snprintf(header, sizeof header, "HDR      %02d 00", hour);
  std::string bytes = std::string(header) + "\r\n";
  for (const std::string& record : records) bytes += record + "\r\n";
  dir.write(name, bytes);
}

void aligned(const TempDir& dir, int day, int hour, int from, int to, int year = 4) {
  std::vector<std::string> p, s;
  for (int k = from; k < to; ++k) {
    p.push_back(primary(k));
    s.push_back(secondary(k));
  }
  write_hour(dir, day, hour, 'p', p, year);
  write_hour(dir, day, hour, 's', s, year);
}

// Days 100 and 101. Day 100: hour 0 clean, hour 1 with a 60 s gap in the
// secondary stream (misaligned pairs), hour 2 with a primary line cut short
// (fields from an earlier record), hour 3 with a speed too large for its
// field. Day 101: hour 0 clean, hour 1 with a field that is not a number on
// its third line (the stop), hour 2 clean but after the stop.
void faulty_cruise(const TempDir& dir) {
  dir.write("ship.inp", "p\ns\n100 101\n4\n");
  aligned(dir, 100, 0, 0, 6);
  std::vector<std::string> p, gap;
  for (int k = 0; k < 8; ++k) p.push_back(primary(k));
  for (int k : {0, 1, 2, 63, 64, 65, 66, 67}) gap.push_back(secondary(k));
  write_hour(dir, 100, 1, 'p', p);
  write_hour(dir, 100, 1, 's', gap);
  write_hour(dir, 100, 2, 'p', {primary(0), stamp(1, 0) + ",5411.0,N", primary(2)});
  write_hour(dir, 100, 2, 's', {secondary(0), secondary(1), secondary(2)});
  write_hour(dir, 100, 3, 'p', {primary(0, "1E5"), primary(1)});
  write_hour(dir, 100, 3, 's', {secondary(0), secondary(1)});
  aligned(dir, 101, 0, 0, 4);
  write_hour(dir, 101, 1, 'p', {primary(0), primary(1), primary(2, "1O.8"), primary(3)});
  write_hour(dir, 101, 1, 's', {secondary(0), secondary(1), secondary(2), secondary(3)});
  aligned(dir, 101, 2, 0, 5);
}

// The audit's JSON, CSV and (where the build has it) NetCDF files of the run
// in `dir`, checked by day_file_check.py against its day files.
Ran audit_and_check(const TempDir& dir, int expected_status, const std::vector<std::string>& day_files,
                    std::vector<std::string> options) {
  const bool netcdf = exports::netcdf_export_available();
  options.insert(options.end(), {"--json", "--csv", dir.file("cruise.csv")});
  if (netcdf) options.insert(options.end(), {"--netcdf", dir.file("cruise.nc")});
  const RunResult audit = run_audit(dir.path(), options);
  EXPECT_EQ(audit.exit_status, expected_status) << audit.err;
  EXPECT_EQ(audit.err, "");
  dir.write("report.json", audit.out);
  // Built by appending: GCC 12 warns of an overlap in a Release build for a literal plus a temporary.
  std::string command = kPython;
  for (const std::string& word : {std::string(CORVANE_SOURCE_DIR) + "/src/audit/exports/day_file_check.py",
                                  dir.file("report.json"), dir.file("cruise.csv"),
                                  netcdf ? dir.file("cruise.nc") : std::string("-")}) {
    command += ' ';
    command += word;
  }
  for (const std::string& name : day_files) {
    command += ' ';
    command += dir.file(name);
  }
  return run(command);
}

TEST(AuditExports, HoldExactlyTheDayLinesWithTheAuditsFlagsAndNothingAfterTheStop) {
  TempDir dir;
  faulty_cruise(dir);
  const RunResult corvane = testing::run_corvane(dir.path());
  ASSERT_NE(corvane.exit_status, 0);  // the stop
  const Ran checked = audit_and_check(dir, 1, {"ship04100.dat", "ship04101.dat"}, {"--position", "2,4"});
  EXPECT_EQ(checked.status, 0) << checked.output;
  // 6 + 8 + 3 + 2 lines on day 100, 4 + 2 on day 101.
  EXPECT_NE(checked.output.find("checked 25 lines"), std::string::npos) << checked.output;
  // pandas, where installed, reads the same records from the CSV.
  if (run(std::string(kPython) + " -c 'import pandas'").status == 0) {
    EXPECT_NE(checked.output.find(", pandas"), std::string::npos) << checked.output;
  }
  // Every flag is there: the check would pass on a cruise without any.
  const std::string csv = dir.read("cruise.csv");
  for (const char* flag : {",misaligned,", ",value_from_earlier_record,", ",does_not_fit,"})
    EXPECT_NE(csv.find(flag), std::string::npos) << flag << "\n" << csv;
  // West of Greenwich: negative longitudes; none on the line cut short.
  EXPECT_NE(csv.find(",54.1833950,-10.0250000\r\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",54.1833333,\r\n"), std::string::npos) << csv;
}

// Across the year end, in two settings files as two runs of corvane: the
// last hour of 2024 (a leap year), with a misaligned pair, and the first of 2025.
TEST(AuditExports, RunOnAcrossTheYearEndOverTwoSettingsFiles) {
  TempDir dir;
  dir.write("end.inp", "p\ns\n366 366\n24\n");
  dir.write("start.inp", "p\ns\n1 1\n25\n");
  std::vector<std::string> p, s;
  for (int k = 3590; k < 3600; ++k) {
    p.push_back(primary(k));
    s.push_back(secondary(k == 3595 ? 3598 : k));
  }
  write_hour(dir, 366, 23, 'p', p, 24);
  write_hour(dir, 366, 23, 's', s, 24);
  aligned(dir, 1, 0, 0, 10, 25);
  for (const char* settings : {"end.inp", "start.inp"}) {
    dir.write("ship.inp", dir.read(settings));
    ASSERT_EQ(testing::run_corvane(dir.path()).exit_status, 0);
  }
  const Ran checked = audit_and_check(dir, 1, {"ship24366.dat", "ship25001.dat"},
                                      {"--settings", "end.inp", "--settings", "start.inp"});
  EXPECT_EQ(checked.status, 0) << checked.output;
  EXPECT_NE(checked.output.find("checked 20 lines"), std::string::npos) << checked.output;
  const std::string csv = dir.read("cruise.csv");
  EXPECT_NE(csv.find("\r\n2024-12-31T23:59:59.000Z,2024-12-31T23:59:59.200Z,"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\r\n2025-01-01T00:00:00.000Z,2025-01-01T00:00:00.200Z,"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",misaligned,ship24366.dat,366,6,7,7"), std::string::npos) << csv;
  if (!exports::netcdf_export_available()) return;
  const Ran header = run("ncdump -h " + dir.file("cruise.nc"));
  for (const char* expected : {"string :settings_files = \"end.inp\", \"start.inp\"",
                               ":time_coverage_start = \"2024-12-31T23:59:50.000Z\"",
                               ":time_coverage_end = \"2025-01-01T00:00:09.000Z\""})
    EXPECT_NE(header.output.find(expected), std::string::npos) << expected << "\n" << header.output;
}

// The example cruise's primary records: the range of their latitudes and longitudes.
struct Ranges {
  double lat_min = 90, lat_max = -90, lon_min = 180, lon_max = -180;
};

Ranges example_ranges(const std::string& nav) {
  Ranges r;
  for (const auto& entry : std::filesystem::directory_iterator(nav)) {
    std::ifstream in(entry.path());
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
      const std::optional<std::string_view> lat = exports::comma_field(line, 2), ns = exports::comma_field(line, 3),
                                            lon = exports::comma_field(line, 4), ew = exports::comma_field(line, 5);
      if (!lat || !ns || !lon || !ew) continue;
      const auto a = exports::decimal_degrees(*lat, *ns, exports::Axis::latitude);
      const auto b = exports::decimal_degrees(*lon, *ew, exports::Axis::longitude);
      if (!a || !b) continue;
      r.lat_min = std::min(r.lat_min, *a), r.lat_max = std::max(r.lat_max, *a);
      r.lon_min = std::min(r.lon_min, *b), r.lon_max = std::max(r.lon_max, *b);
    }
  }
  return r;
}

TEST(AuditExports, ExampleCruiseAsATrajectory) {
  TempDir dir;
  std::filesystem::copy(std::string(CORVANE_SOURCE_DIR) + "/examples/cruise", dir.path(),
                        std::filesystem::copy_options::recursive);
  ASSERT_EQ(testing::run_corvane(dir.path()).exit_status, 0);
  const Ran checked = audit_and_check(dir, 1, {"ship24200.dat", "ship24201.dat", "ship24202.dat"},
                                      {"--position", "2,4", "--cruise-id", "EX 24/1", "--html", dir.file("cruise.html")});
  ASSERT_EQ(checked.status, 0) << checked.output;
  // The page's map: every day line of the example holds a position.
  const std::string page = dir.read("cruise.html");
  EXPECT_NE(page.find("<section id=\"track\"><h2>Track</h2><svg"), std::string::npos);
  EXPECT_NE(page.find("The track (blue): 1299 positions"), std::string::npos);
  const Ranges wanted = example_ranges(dir.file("nav"));
  double lat_min, lat_max, lon_min, lon_max;
  const std::size_t at = checked.output.find("lat ");
  ASSERT_NE(at, std::string::npos) << checked.output;
  ASSERT_EQ(std::sscanf(checked.output.c_str() + at, "lat %lf %lf lon %lf %lf", &lat_min, &lat_max, &lon_min,
                        &lon_max), 4);
  EXPECT_GE(lat_min, wanted.lat_min - 1e-6);
  EXPECT_LE(lat_max, wanted.lat_max + 1e-6);
  EXPECT_GE(lon_min, wanted.lon_min - 1e-6);
  EXPECT_LE(lon_max, wanted.lon_max + 1e-6);
  EXPECT_LT(lat_min, lat_max);
  if (!exports::netcdf_export_available()) return;
  const Ran header = run("ncdump -h " + dir.file("cruise.nc"));
  ASSERT_EQ(header.status, 0) << header.output;
  for (const char* expected : {":Conventions = \"CF-1.8, ACDD-1.3\"", ":featureType = \"trajectory\"",
                               ":id = \"EX 24/1\"", "trajectory:cf_role = \"trajectory_id\"",
                               "string :settings_files = \"ship.inp\""})
    EXPECT_NE(header.output.find(expected), std::string::npos) << expected << "\n" << header.output;
}

TEST(AuditExports, WithoutPositionATimeSeriesAndOtherNamesCarryNoStandardNames) {
  if (!exports::netcdf_export_available()) GTEST_SKIP() << "built without NetCDF";
  TempDir dir;
  std::filesystem::copy(std::string(CORVANE_SOURCE_DIR) + "/examples/cruise", dir.path(),
                        std::filesystem::copy_options::recursive);
  const RunResult audit =
      run_audit(dir.path(), {"--netcdf", dir.file("cruise.nc"), "--names", "roll,pitch,heave"});
  ASSERT_EQ(audit.err, "");
  const Ran header = run("ncdump -h " + dir.file("cruise.nc"));
  ASSERT_EQ(header.status, 0) << header.output;
  EXPECT_EQ(header.output.find("featureType"), std::string::npos) << header.output;
  EXPECT_EQ(header.output.find("standard_name = \"platform"), std::string::npos) << header.output;
  EXPECT_NE(header.output.find("int roll(obs)"), std::string::npos) << header.output;
  EXPECT_NE(header.output.find("roll:scale_factor = 0.1 ;"), std::string::npos) << header.output;
  EXPECT_NE(header.output.find(":id = \"" + std::filesystem::path(dir.path()).filename().string() + "\""),
            std::string::npos)
      << header.output;
}

TEST(AuditExports, RefusedOptionsWriteNothing) {
  TempDir dir;
  std::filesystem::copy(std::string(CORVANE_SOURCE_DIR) + "/examples/cruise", dir.path(),
                        std::filesystem::copy_options::recursive);
  struct Case {
    std::vector<std::string> options;
    const char* message;
  };
  const Case cases[] = {
      {{"--csv", dir.file("a.csv"), "--position", "2"}, "--position '2': give two primary field numbers"},
      {{"--csv", dir.file("a.csv"), "--position", "1,4"}, "from 2 to 60"},
      {{"--csv", dir.file("a.csv"), "--names", "a,b"}, "give three names"},
      {{"--csv", dir.file("a.csv"), "--names", "a,b,a"}, "'a' is given twice"},
      {{"--csv", dir.file("a.csv"), "--names", "a,time,b"}, "'time' is the name of another column"},
      {{"--csv", dir.file("a.csv"), "--names", "a,b,1c"}, "'1c' is not a name"},
      {{"--csv", dir.file("a.csv"), "--html", dir.file("a.csv")}, "another option writes to that file"},
      {{"--csv", dir.file("ship.inp")}, "is a file the audit reads"},
      {{"--csv", dir.file("nav")}, "not a file the audit may write"},
  };
  for (const Case& c : cases) {
    const RunResult audit = run_audit(dir.path(), c.options);
    EXPECT_EQ(audit.exit_status, 2) << c.message;
    EXPECT_NE(audit.err.find(c.message), std::string::npos) << audit.err;
    EXPECT_FALSE(dir.exists("a.csv")) << c.message;
  }
}

// What an export was told, in order, as words.
class TellingExport final : public exports::ExportSink {
 public:
  explicit TellingExport(int fail_at_record = -1) : fail_at_record_(fail_at_record) {}
  exports::ExportOutcome begin(const exports::ExportMetadata& metadata) override {
    calls.push_back("begin " + metadata.runs.at(0).settings_file);
    return std::nullopt;
  }
  exports::ExportOutcome record(const exports::ExportRecord& record) override {
    const int k = records_++;
    calls.push_back(std::string(record.day_file) + ":" + std::to_string(record.day_file_line) + " " +
                    (record.heading ? std::to_string(record.heading->count) : "-") + (record.time ? " t" : ""));
    if (k == fail_at_record_) return exports::ExportError{"failed at " + std::to_string(k)};
    return std::nullopt;
  }
  void add_run(const exports::SettingsRun& run) override { calls.push_back("run " + run.settings_file); }
  exports::ExportOutcome finish() override {
    calls.push_back("finish");
    return std::nullopt;
  }
  std::vector<std::string> calls;

 private:
  int fail_at_record_;
  int records_ = 0;
};

RunHead run_head(const std::string& settings_file, int year) {
  return RunHead{settings_file, SettingsValues{"p", "s", 1, 366, year}, 1.0, "/cruise"};
}

// A day line of `day_file` (as the audit names it, with its directory).
void feed_line(ExportFeed& feed, const std::string& day_file, std::int64_t line) {
  const PairObservation pair{static_cast<std::int32_t>(line), {100.0, 100.0, 270.2, 270.0, 10.5}, false, false,
                             false, "primary"};
  feed.day_line(DayLineFacts{pair, 100, day_file, line, "100.000000 100.000000  270.2  270.0   10.5"});
}

// Blocks of two lines: the records, and a settings run begun between them,
// reach every export in the pass's order, and each export ends once.
TEST(ExportFeed, HandsEveryExportTheLinesAndRunsInOrderAcrossBlocks) {
  TellingExport first, second;
  {
    ExportFeed feed({}, 1.0, std::nullopt, {&first, &second}, 2);
    feed.begin(run_head("a.inp", 24));
    for (std::int64_t line : {1, 2, 3}) feed_line(feed, "/cruise/ship24100.dat", line);
    for (std::int64_t line : {1, 2}) feed_line(feed, "/cruise/ship24101.dat", line);
    feed.begin(run_head("b.inp", 25));
    for (std::int64_t line : {1, 2}) feed_line(feed, "/cruise/ship25001.dat", line);
    FindingsBook book(10);
    const Totals totals;
    const std::optional<Stop> stop;
    EXPECT_TRUE(feed.finish(RunEnd{book, totals, stop}));
    EXPECT_FALSE(feed.failure(0));
  }
  const std::vector<std::string> expected = {
      "begin a.inp",          "ship24100.dat:1 2702 t", "ship24100.dat:2 2702 t", "ship24100.dat:3 2702 t",
      "ship24101.dat:1 2702 t", "ship24101.dat:2 2702 t", "run b.inp", "ship25001.dat:1 2702 t",
      "ship25001.dat:2 2702 t", "finish"};
  EXPECT_EQ(first.calls, expected);
  EXPECT_EQ(second.calls, expected);
}

// A failing export is given no more records; the others go on. Dropped
// before its end, the feed ends its thread and finishes none.
TEST(ExportFeed, AFailureEndsOnlyThatExportAndADroppedFeedFinishesNone) {
  TellingExport failing(2), going;
  {
    ExportFeed feed({}, 1.0, std::nullopt, {&failing, &going}, 2);
    feed.begin(run_head("a.inp", 24));
    for (std::int64_t line = 1; line <= 5; ++line) feed_line(feed, "ship24100.dat", line);
    FindingsBook book(10);
    const Totals totals;
    const std::optional<Stop> stop;
    EXPECT_FALSE(feed.finish(RunEnd{book, totals, stop}));
    ASSERT_TRUE(feed.failure(0));
    EXPECT_EQ(feed.failure(0)->message, "failed at 2");
    EXPECT_FALSE(feed.failure(1));
  }
  // Asked to finish, it gives its failure again.
  EXPECT_EQ(failing.calls, (std::vector<std::string>{"begin a.inp", "ship24100.dat:1 2702 t", "ship24100.dat:2 2702 t",
                                                     "ship24100.dat:3 2702 t", "finish"}));
  EXPECT_EQ(going.calls.size(), 7u);
  EXPECT_EQ(going.calls.back(), "finish");

  TellingExport dropped;
  {
    ExportFeed feed({}, 1.0, std::nullopt, {&dropped}, 2);
    feed.begin(run_head("a.inp", 24));
    for (std::int64_t line = 1; line <= 7; ++line) feed_line(feed, "ship24100.dat", line);
  }
  EXPECT_EQ(dropped.calls.front(), "begin a.inp");
  EXPECT_NE(dropped.calls.back(), "finish");
  EXPECT_LE(dropped.calls.size(), 8u);
}

// Ends only once the other's finish has begun (or gives up after a while);
// fails its finish when told to.
class MeetingExport final : public exports::ExportSink {
 public:
  MeetingExport(std::promise<void>& begun, std::shared_future<void> other_begun, bool fail)
      : begun_(begun), other_begun_(std::move(other_begun)), fail_(fail) {}
  exports::ExportOutcome begin(const exports::ExportMetadata&) override { return std::nullopt; }
  exports::ExportOutcome record(const exports::ExportRecord&) override { return std::nullopt; }
  exports::ExportOutcome finish() override {
    begun_.set_value();
    met = other_begun_.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (fail_) return exports::ExportError{"finish failed"};
    return std::nullopt;
  }
  bool met = false;

 private:
  std::promise<void>& begun_;
  std::shared_future<void> other_begun_;
  bool fail_;
};

// The exports finish side by side (each waits for its disk), and each
// one's outcome is its own.
TEST(ExportFeed, ExportsFinishSideBySide) {
  std::promise<void> first_begun, second_begun;
  MeetingExport first(first_begun, second_begun.get_future().share(), false);
  MeetingExport second(second_begun, first_begun.get_future().share(), true);
  ExportFeed feed({}, 1.0, std::nullopt, {&first, &second}, 2);
  feed.begin(run_head("a.inp", 24));
  feed_line(feed, "ship24100.dat", 1);
  FindingsBook book(10);
  const Totals totals;
  const std::optional<Stop> stop;
  EXPECT_FALSE(feed.finish(RunEnd{book, totals, stop}));
  EXPECT_TRUE(first.met);
  EXPECT_TRUE(second.met);
  EXPECT_FALSE(feed.failure(0));
  ASSERT_TRUE(feed.failure(1));
  EXPECT_EQ(feed.failure(1)->message, "finish failed");
}

// Each export that finished whole is put in place at once, while the others
// still finish; one that failed is never put in place, and a commit that
// fails gives its own reason.
TEST(ExportFeed, EachWholeExportIsPutInPlaceWhileTheOthersFinish) {
  for (const bool commit_fails : {false, true}) {
    std::promise<void> first_begun, second_begun, at_once, first_committed;
    at_once.set_value();
    MeetingExport first(first_begun, at_once.get_future().share(), false);
    // Its finish ends only once the first is in place.
    MeetingExport second(second_begun, first_committed.get_future().share(), true);
    ExportFeed feed({}, 1.0, std::nullopt, {&first, &second}, 2);
    feed.set_commit(0, [&](std::string* why) {
      first_committed.set_value();
      if (commit_fails) *why = "cannot put it in place";
      return !commit_fails;
    });
    int second_commits = 0;
    feed.set_commit(1, [&](std::string*) { return ++second_commits > 0; });
    feed.begin(run_head("a.inp", 24));
    feed_line(feed, "ship24100.dat", 1);
    FindingsBook book(10);
    const Totals totals;
    const std::optional<Stop> stop;
    EXPECT_FALSE(feed.finish(RunEnd{book, totals, stop}));
    EXPECT_TRUE(second.met) << "the first was put in place only after the second finished";
    EXPECT_TRUE(feed.commit_tried(0));
    EXPECT_EQ(feed.commit_failure(0), commit_fails ? std::optional<std::string>("cannot put it in place")
                                                   : std::nullopt);
    EXPECT_FALSE(feed.failure(0));
    EXPECT_TRUE(feed.failure(1));
    EXPECT_FALSE(feed.commit_tried(1));
    EXPECT_EQ(second_commits, 0);
  }
}

}  // namespace
}  // namespace corvane::audit
