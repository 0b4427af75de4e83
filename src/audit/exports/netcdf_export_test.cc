#include "audit/exports/netcdf_export.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "audit/exports/csv_export.h"
#include "audit/exports/printed_value.h"
#include "combine/day_line.h"
#include "combine/time_stamp.h"
#include "temp_dir.h"

namespace corvane::audit::exports {
namespace {

using corvane::testing::TempDir;

constexpr const char* kPython = "/usr/bin/python3";
// Six full chunks and part of a seventh for the 20,000 records.
constexpr std::size_t kChunkRecords = 3000;

// Output and status of a shell command.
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

nlohmann::json or_null(const std::optional<double>& value) { return value ? nlohmann::json(*value) : nlohmann::json(); }
nlohmann::json or_null(const std::optional<Tenths>& value) {
  return value ? nlohmann::json(value->count) : nlohmann::json();
}

// The day line corvane composes from the five numbers.
std::string day_line(const DayValues& values) {
  OutputLine line(3);
  compose_day_line(line, values);
  return std::string(line.text());
}

// A cruise across the year end: the last 10,000 pairs of 2024 (a leap year)
// and the first 10,000 of 2025, four a second, with faults placed.
struct YearEndCruise {
  std::vector<std::string> day_files;
  nlohmann::json expected = nlohmann::json::array();
  std::vector<ExportRecord> records;

  explicit YearEndCruise(bool with_position) {
    day_files = {"ship24366.dat", "ship25001.dat"};
    for (int k = 0; k < 20000; ++k) {
      const bool old_year = k < 10000;
      const int run_year = old_year ? 24 : 25;
      const std::int32_t day = old_year ? 366 : 1;
      // milliseconds since midnight of the day
      const std::int64_t ms = old_year ? 86'400'000 - (10000 - k) * 250 : (k - 10000) * 250;
      const auto hour = static_cast<std::int32_t>(ms / 3'600'000);
      const auto minute = static_cast<std::int32_t>(ms / 60'000 % 60);
      const auto in_minute = static_cast<std::int32_t>(ms % 60'000);
      const double primary = time_stamp(day, hour, minute, 0, in_minute);
      const int skew = k % 5000 == 7 ? 2000 : 30;
      const double secondary = time_stamp(day, hour, minute, 0, in_minute + skew);
      double heading = std::fmod(k * 0.37, 360.0);
      double course = std::fmod(k * 0.11, 360.0) - 20.0;
      double speed = 10.0 + std::sin(k * 0.01);
      if (k % 5000 == 3) heading = 12345.6;
      if (k % 5000 == 4) course = std::nan("");
      const DayValues values{primary, secondary, heading, course, speed};
      const PrintedValues printed = printed_values(values, day_line(values));
      ExportRecord r;
      r.run_year = run_year;
      r.time = instant_of_stamp(old_year ? 2024 : 2025, primary);
      r.secondary_time = instant_of_stamp(old_year ? 2024 : 2025, secondary);
      r.heading = printed.heading;
      r.course = printed.course;
      r.speed = printed.speed;
      r.flags = printed.flags;
      if (skew > 1000) r.flags |= misaligned;
      if (k % 5000 == 9) r.flags |= value_from_earlier_record;
      r.day_file = day_files[old_year ? 0 : 1];
      r.day = day;
      r.day_file_line = (old_year ? 86400 * 4 - 10000 : -10000) + k + 1;
      r.primary_line = ms % 3'600'000 / 1000 + 2;
      r.secondary_line = r.primary_line + 1;
      if (with_position) {
        if (k % 5000 != 11) r.latitude = 54.0 + k * 1e-5;
        r.longitude = -(9.0 + k * 2e-5);
      }
      records.push_back(r);
      expected.push_back({{"year", old_year ? 2024 : 2025},
                          {"primary_stamp", primary},
                          {"secondary_stamp", secondary},
                          {"heading", or_null(r.heading)},
                          {"course", or_null(r.course)},
                          {"speed", or_null(r.speed)},
                          {"flags", r.flags},
                          {"day_file", r.day_file},
                          {"day", r.day},
                          {"day_file_line", r.day_file_line},
                          {"primary_line", r.primary_line},
                          {"secondary_line", r.secondary_line},
                          {"lat", or_null(r.latitude)},
                          {"lon", or_null(r.longitude)}});
    }
  }
};

ExportMetadata metadata_for(bool with_position) {
  ExportMetadata metadata;
  metadata.title = "Navigation and heading of cruise TEST24";
  metadata.history = "2026-12-15T09:00:00Z corvane-audit 1.0 --netcdf cruise.nc";
  metadata.source = "corvane day files";
  metadata.date_created = "2026-12-15T09:00:00.000Z";
  metadata.cruise_id = "TEST24";
  metadata.runs = {{"ship24.inp", "nav/gps", "gyro/gyr", 24, 366, 366},
                   {"ship25.inp", "nav/gps", "gyro/gyr", 25, 1, 1}};
  metadata.with_position = with_position;
  return metadata;
}

void write_both(const ExportMetadata& metadata, const YearEndCruise& cruise, const std::string& nc_path,
                const std::string& csv_path) {
  NetcdfExport netcdf(nc_path, kChunkRecords);
  std::FILE* out = std::fopen(csv_path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  CsvExport csv(out);
  ASSERT_EQ(netcdf.begin(metadata), std::nullopt);
  ASSERT_EQ(csv.begin(metadata), std::nullopt);
  for (const ExportRecord& record : cruise.records) {
    ASSERT_EQ(netcdf.record(record), std::nullopt);
    ASSERT_EQ(csv.record(record), std::nullopt);
  }
  ASSERT_EQ(netcdf.finish(), std::nullopt);
  ASSERT_EQ(csv.finish(), std::nullopt);
  ASSERT_EQ(std::fclose(out), 0);
}

// Writes the cruise as NetCDF and CSV and has xarray and Python's csv module
// check both against what the records hold.
void check_round_trip(bool with_position, ValueNames names = {}) {
  if (!netcdf_export_available()) GTEST_SKIP() << "built without NetCDF";
  TempDir dir;
  const YearEndCruise cruise(with_position);
  ExportMetadata metadata = metadata_for(with_position);
  metadata.names = names;
  write_both(metadata, cruise, dir.file("cruise.nc"), dir.file("cruise.csv"));
  const nlohmann::json expected = {{"with_position", with_position},
                                   {"names", {names.heading, names.course, names.speed}},
                                   {"usual_names", names.usual()},
                                   {"records", cruise.expected}};
  dir.write("expected.json", expected.dump());
  const Ran checked = run(std::string(kPython) + " " + CORVANE_SOURCE_DIR + "/src/audit/exports/export_check.py " +
                          dir.file("cruise.nc") + " " + dir.file("cruise.csv") + " " + dir.file("expected.json"));
  EXPECT_EQ(checked.status, 0) << checked.output;
  EXPECT_NE(checked.output.find("checked 20000 records"), std::string::npos) << checked.output;
  if (run(std::string(kPython) + " -c 'import pandas'").status == 0) {
    EXPECT_NE(checked.output.find("pandas reads the same records"), std::string::npos) << checked.output;
  }
}

TEST(NetcdfExport, TimeSeriesReadBackWithXarrayAndCsv) { check_round_trip(false); }

TEST(NetcdfExport, TrajectoryReadBackWithXarrayAndCsv) { check_round_trip(true); }

TEST(NetcdfExport, OtherNamesCarryNoStandardNames) { check_round_trip(false, {"roll", "pitch", "heave"}); }

TEST(NetcdfExport, NcdumpListsTheConventions) {
  if (!netcdf_export_available()) GTEST_SKIP() << "built without NetCDF";
  TempDir dir;
  const YearEndCruise cruise(true);
  write_both(metadata_for(true), cruise, dir.file("cruise.nc"), dir.file("cruise.csv"));
  const Ran header = run("ncdump -h " + dir.file("cruise.nc"));
  ASSERT_EQ(header.status, 0) << header.output;
  for (const char* expected :
       {":Conventions = \"CF-1.8, ACDD-1.3\"", ":featureType = \"trajectory\"",
        "obs = UNLIMITED ; // (20000 currently)",
        ":time_coverage_start = \"2024-12-31T23:18:20.000Z\"", ":time_coverage_end = \"2025-01-01T00:41:39.750Z\"",
        "trajectory:cf_role = \"trajectory_id\"", "heading:standard_name = \"platform_orientation\"",
        "quality_flag:flag_meanings = \"misaligned value_from_earlier_record does_not_fit not_a_number\""}) {
    EXPECT_NE(header.output.find(expected), std::string::npos) << expected << "\n" << header.output;
  }
  // Smaller than the day files it holds: 44 bytes a line.
  const std::size_t size = corvane::testing::read_file(dir.file("cruise.nc")).size();
  EXPECT_LT(size, cruise.records.size() * 44) << size;
}

TEST(NetcdfExport, FailuresComeBackAsValues) {
  if (!netcdf_export_available()) GTEST_SKIP() << "built without NetCDF";
  TempDir dir;
  const YearEndCruise cruise(false);
  const ExportRecord& first = cruise.records.front();
  // The file is made on the export's thread: the failure comes back from a
  // record once seen, or at the latest from finish(), and stays.
  NetcdfExport nowhere(dir.file("no-such-directory/cruise.nc"), 4);
  ExportOutcome made = nowhere.begin(metadata_for(false));
  for (std::size_t k = 0; !made && k < cruise.records.size(); ++k) made = nowhere.record(cruise.records[k]);
  if (!made) made = nowhere.finish();
  ASSERT_TRUE(made);
  EXPECT_NE(made->message.find("cannot create the NetCDF file"), std::string::npos) << made->message;
  const ExportOutcome again = nowhere.record(first);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->message, made->message);
  EXPECT_TRUE(nowhere.finish());

  NetcdfExport not_begun(dir.file("cruise.nc"));
  EXPECT_TRUE(not_begun.record(first));

  // A time it cannot give: the record is refused, the export ends.
  NetcdfExport no_year(dir.file("no-year.nc"));
  ASSERT_EQ(no_year.begin(metadata_for(false)), std::nullopt);
  ExportRecord record = first;
  record.run_year = 2024;
  record.time.reset();
  const ExportOutcome refused = no_year.record(record);
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->message.find("the run's year 2024 is not two digits"), std::string::npos) << refused->message;
  EXPECT_TRUE(no_year.finish());
}

// The file may not grow past 32 KiB: a chunk written on the export's thread
// fails, and the failure comes back from a later record or from finish().
// The cruise is fed ten times over: the records stop gathering once 16
// chunks wait for the writer, so the failure is seen well before the end.
TEST(NetcdfExport, AWriteFailureOnItsThreadComesBack) {
  if (!netcdf_export_available()) GTEST_SKIP() << "built without NetCDF";
  TempDir dir;
  const YearEndCruise cruise(false);
  struct rlimit before;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto ignored = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = before;
  small.rlim_cur = 32 << 10;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  ExportOutcome outcome;
  std::size_t taken = 0;
  {
    NetcdfExport netcdf(dir.file("cruise.nc"), kChunkRecords);
    outcome = netcdf.begin(metadata_for(false));
    for (; !outcome && taken < 10 * cruise.records.size(); ++taken) {
      outcome = netcdf.record(cruise.records[taken % cruise.records.size()]);
    }
    if (!outcome) outcome = netcdf.finish();
    EXPECT_TRUE(netcdf.finish());
  }
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, ignored);
  ASSERT_TRUE(outcome);
  EXPECT_NE(outcome->message.find("NetCDF file"), std::string::npos) << outcome->message;
  // Seen after the first chunk and before the end: the records after the
  // failing chunk were refused.
  EXPECT_GT(taken, kChunkRecords) << outcome->message;
  EXPECT_LT(taken, 10 * cruise.records.size()) << outcome->message;
}

// A settings prefix (read from the settings file) holding a NUL would be cut
// short in the file's string attributes: refused, at the start or at the end.
TEST(NetcdfExport, AStringWithANulIsRefusedNotCutShort) {
  if (!netcdf_export_available()) GTEST_SKIP() << "built without NetCDF";
  TempDir dir;
  const YearEndCruise cruise(false);
  const SettingsRun hostile{"ship.inp", std::string("nav/s\0hip", 9), "gyro/ship", 24, 361, 366};
  ExportMetadata at_start = metadata_for(false);
  at_start.runs.push_back(hostile);
  NetcdfExport first(dir.file("first.nc"));
  ASSERT_EQ(first.begin(at_start), std::nullopt);  // defined on the export's thread
  const ExportOutcome refused = first.finish();
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->message.find("primary_prefixes: a text holds a NUL character"), std::string::npos)
      << refused->message;

  NetcdfExport later(dir.file("later.nc"));
  ASSERT_EQ(later.begin(metadata_for(false)), std::nullopt);
  ASSERT_EQ(later.record(cruise.records.front()), std::nullopt);
  later.add_run(hostile);
  const ExportOutcome at_end = later.finish();
  ASSERT_TRUE(at_end);
  EXPECT_NE(at_end->message.find("NUL character"), std::string::npos) << at_end->message;
}

}  // namespace
}  // namespace corvane::audit::exports
