// corvane-audit never harms what it inspects and always answers: output
// files that would land on an input, FIFOs where files are expected, files
// that cannot be read, day files corvane cannot write, a long range of days.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "audit/audit.h"
#include "audit/exports/netcdf_export.h"
#include "audit/sinks/json_sink.h"
#include "run_audit.h"
#include "run_corvane.h"
#include "temp_dir.h"

// clang tells of AddressSanitizer through __has_feature, not __SANITIZE_ADDRESS__.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ADDRESS_SANITIZER_IN_CLANG 1
#endif
#endif
#ifndef ADDRESS_SANITIZER_IN_CLANG
#define ADDRESS_SANITIZER_IN_CLANG 0
#endif

namespace corvane {
namespace {

using Json = nlohmann::json;
using testing::RunResult;
using testing::TempDir;
using testing::write_file;

using testing::run_audit;

std::string hourly(int day, int hour, char stream) {
  char text[32];
  std::snprintf(text, sizeof text, "%c04%03d%02d.p0%c", stream, day, hour, stream == 'p' ? '1' : '2');
  return text;
}

std::string day_file(int day) {
  char text[32];
  std::snprintf(text, sizeof text, "ship04%03d.dat", day);
  return text;
}

// Days first..last of year 4 with prefixes "p" and "s", three aligned pairs
// in hour 0 of each day.
void write_cruise(const TempDir& dir, int first, int last) {
  dir.write("ship.inp", "p\ns\n" + std::to_string(first) + " " + std::to_string(last) + "\n4\n");
  for (int day = first; day <= last; ++day) {
    std::string p = "HDR      00 00\r\n", s = p;
    for (int k = 0; k < 3; ++k) {
      p += "000" + std::to_string(k) + "000,a,b,c,d,e,f,12.5,270.0,rest\r\n";
      s += "000" + std::to_string(k) + "200,270.2,T\r\n";
    }
    dir.write(hourly(day, 0, 'p'), p);
    dir.write(hourly(day, 0, 's'), s);
  }
}

Json findings_of(const Json& report, const std::string& kind) {
  Json found = Json::array();
  for (const Json& f : report["findings"])
    if (f["kind"] == kind) found.push_back(f);
  return found;
}

TEST(AuditOutput, PageOntoAnInputIsRefusedAndTheInputKept) {
  TempDir dir;
  write_cruise(dir, 7, 8);
  ASSERT_EQ(testing::run_corvane(dir.path()).exit_status, 0);
  dir.write("ship.inp", "p\ns\n7 9\n4\n");  // day 9's file is not there yet
  ASSERT_EQ(symlink(dir.file(hourly(8, 0, 's')).c_str(), dir.file("link").c_str()), 0);
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
  std::filesystem::create_directory(dir.file("pages"));
  struct Case {
    std::string target;  // from the run directory
    std::string refusal;
  };
  const Case cases[] = {
      {"ship.inp", "is a file the audit reads: " + dir.file("ship.inp")},
      {"./ship.inp", "is a file the audit reads"},
      {hourly(7, 0, 'p'), "names a file the audit reads: " + dir.file(hourly(7, 0, 'p'))},
      {"link", "names a file the audit reads: " + dir.file(hourly(8, 0, 's'))},
      {day_file(8), "names a file the audit reads: " + dir.file(day_file(8))},
      {"pages", "is a directory"},
      {"fifo", "is a FIFO"},
      {day_file(9), "names a file of the run: " + dir.file(day_file(9))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    std::vector<std::string> before;
    for (const char* name : {"ship.inp", "link"}) before.push_back(dir.read(name));
    before.push_back(dir.read(hourly(7, 0, 'p')));
    before.push_back(dir.read(day_file(8)));
    const RunResult result = run_audit(dir.path(), {"--html", dir.file(c.target)});
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.err.rfind("corvane-audit: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(c.refusal), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    std::vector<std::string> after;
    for (const char* name : {"ship.inp", "link"}) after.push_back(dir.read(name));
    after.push_back(dir.read(hourly(7, 0, 'p')));
    after.push_back(dir.read(day_file(8)));
    EXPECT_EQ(after, before);
    struct stat status;
    ASSERT_EQ(lstat(dir.file("link").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
  }
  EXPECT_FALSE(dir.exists(day_file(9)));
  // Nothing beside them either: no temporary file is left.
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) entries += entry.path().filename().string()[0] == '.';
  EXPECT_EQ(entries, 0);
}

// A page that cannot be written whole leaves an earlier page at its name as
// it was, and no part of the new one: under a file-size limit, and on a
// full tmpfs.
TEST(AuditOutput, PageThatCannotBeWrittenWholeKeepsTheEarlierOne) {
  TempDir dir;
  std::filesystem::copy(std::filesystem::path(CORVANE_SOURCE_DIR) / "examples" / "cruise", dir.path(),
                        std::filesystem::copy_options::recursive);
  dir.write("page.html", "an earlier page\n");
  const RunResult limited = run_audit(dir.path(), {"--html", dir.file("page.html")}, [] {
    const struct rlimit limit = {20000, 20000};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_EQ(limited.exit_status, 2);
  EXPECT_NE(limited.err.find("corvane-audit: cannot write --html " + dir.file("page.html") + ": File too large"),
            std::string::npos)
      << limited.err;
  EXPECT_EQ(dir.read("page.html"), "an earlier page\n");

  if (!testing::running_as_root()) GTEST_SKIP() << "mounting a tmpfs needs root";
  const std::string disk = dir.file("disk");
  ASSERT_EQ(mkdir(disk.c_str(), 0777), 0);
  const RunResult full = testing::run_in_child([&] {
    if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("corvane-test", disk.c_str(), "tmpfs", 0, "size=16k") != 0)
      testing::end_child(200);
    testing::write_file(disk + "/page.html", "an earlier page\n");
    const RunResult run = run_audit(dir.path(), {"--html", disk + "/page.html"});
    std::string left;
    for (const auto& entry : std::filesystem::directory_iterator(disk)) left += entry.path().filename().string() + " ";
    std::fputs((testing::read_file(disk + "/page.html") + left).c_str(), stdout);
    std::fputs(run.err.c_str(), stderr);
    std::fflush(stdout);
    testing::end_child(run.exit_status);
  });
  if (full.exit_status == 200) GTEST_SKIP() << "no tmpfs can be mounted here";
  EXPECT_EQ(full.exit_status, 2);
  EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;
  EXPECT_EQ(full.out, "an earlier page\npage.html ");
}

// A NetCDF file that fills its disk: status 2 and the export's one message,
// not the library's trace nor a crash on the way out; the earlier file kept.
TEST(AuditOutput, NetcdfExportOnAFullDiskIsOneMessageAndTheEarlierFileKept) {
  if (!audit::exports::netcdf_export_available()) GTEST_SKIP() << "built without NetCDF";
  if (!testing::running_as_root()) GTEST_SKIP() << "mounting a tmpfs needs root";
  TempDir dir;
  std::filesystem::copy(std::filesystem::path(CORVANE_SOURCE_DIR) / "examples" / "cruise", dir.path(),
                        std::filesystem::copy_options::recursive);
  const std::string disk = dir.file("disk");
  ASSERT_EQ(mkdir(disk.c_str(), 0777), 0);
  // Room for the file's definitions but not for its records.
  const RunResult full = testing::run_in_child([&] {
    if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("corvane-test", disk.c_str(), "tmpfs", 0, "size=32k") != 0)
      testing::end_child(200);
    testing::write_file(disk + "/cruise.nc", "an earlier file\n");
    const RunResult run = run_audit(dir.path(), {"--netcdf", disk + "/cruise.nc"});
    std::string left;
    for (const auto& entry : std::filesystem::directory_iterator(disk)) left += entry.path().filename().string() + " ";
    std::fputs((testing::read_file(disk + "/cruise.nc") + left).c_str(), stdout);
    std::fputs(run.err.c_str(), stderr);
    std::fflush(stdout);
    testing::end_child(run.exit_status);
  });
  if (full.exit_status == 200) GTEST_SKIP() << "no tmpfs can be mounted here";
  EXPECT_EQ(full.exit_status, 2) << full.err;
  const std::string start = "corvane-audit: cannot write --netcdf " + disk + "/cruise.nc: ";
  EXPECT_EQ(full.err.compare(0, start.size(), start), 0) << full.err;
  EXPECT_EQ(std::count(full.err.begin(), full.err.end(), '\n'), 1) << full.err;
  EXPECT_EQ(full.out, "an earlier file\ncruise.nc ");
}

TEST(AuditOutput, StandardOutputThatCannotBeWrittenIsStatusTwoWithAMessage) {
  if (!testing::test_wrapper().empty()) GTEST_SKIP() << "the wrapper (an emulator) owns standard output";
  TempDir dir;
  write_cruise(dir, 7, 7);
  const RunResult result = testing::run_in_child([&] {
    const int full = open("/dev/full", O_WRONLY);
    if (full < 0) testing::end_child(200);
    dup2(full, STDOUT_FILENO);
    execl(CORVANE_AUDIT_BINARY, CORVANE_AUDIT_BINARY, "--dir", dir.path().c_str(), "--json", nullptr);
    std::abort();
  });
  if (result.exit_status == 200) GTEST_SKIP() << "no /dev/full here";
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.err, "corvane-audit: cannot write the report to standard output: No space left on device\n");
}

// A FIFO without a writer as ship.inp, as an hourly file and as a day file:
// the audit reports it at once and leaves what is in it where it is.
TEST(AuditFifo, FifoWhereAFileIsExpectedIsReportedNeverRead) {
  struct Case {
    std::string name;
    const char* subject;
    int status;
  };
  const Case cases[] = {{"ship.inp", "settings_file", 1}, {hourly(7, 0, 's'), "secondary_file", 1},
                        {day_file(7), "day_file", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_cruise(dir, 7, 7);
    std::remove(dir.file(c.name).c_str());
    ASSERT_EQ(mkfifo(dir.file(c.name).c_str(), 0644), 0);
    // Held open for reading and writing, so it neither blocks nor ends; a writer's data waits in it.
    const int held = open(dir.file(c.name).c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(held, 0);
    ASSERT_EQ(write(held, "a writer's data\n", 16), 16);
    const RunResult result = run_audit(dir.path(), {"--json"});
    EXPECT_EQ(result.signal, 0) << "ended by the alarm: it waited";
    EXPECT_EQ(result.exit_status, c.status) << result.err;
    const Json report = Json::parse(result.out);
    const Json found = findings_of(report, "not_a_file");
    ASSERT_EQ(found.size(), 1u) << result.out;
    EXPECT_EQ(found[0]["file"], dir.file(c.name));
    EXPECT_EQ(found[0]["subject"], c.subject);
    EXPECT_EQ(found[0]["file_kind"], "fifo");
    const std::string message = found[0]["message"];
    EXPECT_NE(message.find("is a FIFO; the audit does not open it. corvane "), std::string::npos) << message;
    if (c.subject != std::string("day_file")) {
      EXPECT_NE(message.find("with no writer finds it empty and ends the run with condition 24"), std::string::npos)
          << message;
    }
    char back[64] = {};
    EXPECT_EQ(read(held, back, sizeof back), 16);
    EXPECT_EQ(std::string(back), "a writer's data\n");
    close(held);
  }
}

// An hourly file that gives a read error (a link to /proc/self/mem) is the
// stop of its hour; the audit goes on past it and writes the whole report.
TEST(AuditFaults, ReadErrorIsTheHoursStopAndTheAuditGoesOn) {
  if (access("/proc/self/mem", R_OK) != 0) GTEST_SKIP() << "no /proc/self/mem";
  TempDir dir;
  write_cruise(dir, 7, 8);
  std::remove(dir.file(hourly(7, 0, 'p')).c_str());
  ASSERT_EQ(symlink("/proc/self/mem", dir.file(hourly(7, 0, 'p')).c_str()), 0);
  const RunResult result = run_audit(dir.path(), {"--json"});
  EXPECT_EQ(result.exit_status, 1) << result.err;
  EXPECT_EQ(result.err, "");
  const Json report = Json::parse(result.out);
  const Json expected_stop = {{"condition", 39}, {"file", dir.file(hourly(7, 0, 'p'))}, {"line", 1},
                              {"column", nullptr}, {"text", ""}, {"day", 7}, {"hour", 0}};
  EXPECT_EQ(report["stop"], expected_stop);
  EXPECT_EQ(report["runs"][0]["days"][0]["hours"][0]["stop"], expected_stop);
  EXPECT_EQ(report["runs"][0]["days"][0]["hours"][0]["pairs"], 0);
  EXPECT_EQ(report["runs"][0]["days"][1]["hours"][0]["pairs"], 3);
  EXPECT_EQ(report["runs"][0]["days"][1]["hours"][0]["after_stop"], true);
}

// A line too long for memory (here: for a room of 200 bytes) in the
// secondary file is the stop at that line; the pair it would have made is
// not taken, and the audit goes on.
TEST(AuditFaults, LineTooLongForMemoryIsTheHoursStop) {
  TempDir dir;
  write_cruise(dir, 7, 8);
  std::string secondary = dir.read(hourly(7, 0, 's'));
  secondary.insert(secondary.find("0001200"), std::string(300, 'x'));
  dir.write(hourly(7, 0, 's'), secondary);
  const RunResult result = testing::run_in_child([&] {
    if (chdir(dir.path().c_str()) != 0) testing::end_child(200);
    audit::InspectHost host(corvane::host(), nullptr);
    host.line_room = 200;
    audit::JsonSink json(stdout);
    audit::Sink* sinks[] = {&json};
    const audit::Outcome outcome = audit::audit_current_directory(audit::Options{}, host, sinks, dir.path());
    testing::end_child(outcome.written[0] ? audit::exit_status(outcome) : 201);
  });
  ASSERT_EQ(result.exit_status, 1) << result.err;
  const Json report = Json::parse(result.out);
  EXPECT_EQ(report["stop"], Json({{"condition", 22}, {"file", dir.file(hourly(7, 0, 's'))}, {"line", 3},
                                  {"column", nullptr}, {"text", ""}, {"day", 7}, {"hour", 0}}));
  EXPECT_EQ(report["runs"][0]["days"][0]["hours"][0]["pairs"], 1);
  EXPECT_EQ(report["runs"][0]["days"][0]["lines"], 1);
  EXPECT_EQ(report["runs"][0]["days"][1]["hours"][0]["pairs"], 3);
}

// A day file that corvane can open only for reading ends its run with
// condition 47 at the day's first line; a day without lines does not.
TEST(AuditFaults, ReadOnlyDayFileIsTheStopAtItsFirstLine) {
  if (std::string why = testing::unprivileged_run_unavailable(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  write_cruise(dir, 7, 8);
  ASSERT_EQ(testing::run_corvane(dir.path()).exit_status, 0);
  dir.write(day_file(9), "");
  dir.write("ship.inp", "p\ns\n7 9\n4\n");
  ASSERT_EQ(chmod(dir.file(day_file(7)).c_str(), 0666), 0);
  for (int day : {8, 9}) ASSERT_EQ(chmod(dir.file(day_file(day)).c_str(), 0444), 0);
  const std::string binary = testing::running_as_root() ? testing::binary_for_nobody(CORVANE_AUDIT_BINARY)
                                                         : std::string(CORVANE_AUDIT_BINARY);
  const RunResult result = run_audit(
      dir.path(), {"--json"},
      [] {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
          testing::end_child(201);
      },
      binary);
  ASSERT_EQ(result.exit_status, 1) << result.err;
  const Json report = Json::parse(result.out);
  EXPECT_EQ(report["stop"], Json({{"condition", 47}, {"file", dir.file(day_file(8))}, {"line", 1},
                                  {"column", nullptr}, {"text", ""}, {"day", 8}, {"hour", 0}}));
  EXPECT_EQ(findings_of(report, "stop").size(), 1u);
  EXPECT_EQ(findings_of(report, "later_stop").size(), 0u) << "day 9 writes no line";
  // Day 8's file keeps the lines of the earlier run; corvane writes none of them now.
  const Json& days = report["runs"][0]["days"];
  EXPECT_EQ(days[1]["day_file_state"], "matches");
  EXPECT_EQ(days[1]["lines"], 0);
  EXPECT_EQ(days[1]["lines_after_stop"], 3);
  EXPECT_EQ(report["totals"]["lines"], 3);
  EXPECT_EQ(report["totals"]["lines_after_stop"], 3);
}

// Day names that lead to one file: by a link, and the '***' of days past 999.
TEST(AuditDays, DayNamesOfOneFileAreAFindingNamingBothDays) {
  TempDir dir;
  write_cruise(dir, 7, 8);
  ASSERT_EQ(symlink(day_file(7).c_str(), dir.file(day_file(8)).c_str()), 0);
  ASSERT_EQ(testing::run_corvane(dir.path()).exit_status, 0);
  Json report = Json::parse(run_audit(dir.path(), {"--json"}).out);
  Json shared = findings_of(report, "shared_day_file");
  ASSERT_EQ(shared.size(), 1u) << report.dump();
  EXPECT_EQ(shared[0]["message"], "day 8: " + dir.file(day_file(8)) +
                                      " is also the day file of day 7: this day's lines overwrite those of day 7");
  EXPECT_EQ(report["runs"][0]["days"][0]["day_file_state"], "differs") << "day 7's lines are gone";

  TempDir far;
  write_cruise(far, 7, 7);
  far.write("ship.inp", "p\ns\n1000 1002\n4\n");
  for (char stream : {'p', 's'}) {
    const std::string name = hourly(7, 0, stream);
    std::string far_name = name;
    std::filesystem::rename(far.file(name), far.file(far_name.replace(3, 3, "***")));
  }
  report = Json::parse(run_audit(far.path(), {"--json"}).out);
  shared = findings_of(report, "shared_day_file");
  ASSERT_EQ(shared.size(), 2u);
  EXPECT_EQ(shared[0]["day"], 1001);
  EXPECT_EQ(shared[0]["earlier_day"], 1000);
  EXPECT_EQ(shared[1]["day"], 1002);
  EXPECT_EQ(shared[1]["earlier_day"], 1001);
}

TEST(AuditUsage, BadValuesAreOneLineUsageErrors) {
  TempDir dir;
  write_cruise(dir, 7, 7);
  struct Case {
    std::vector<std::string> options;
    std::string message;
  };
  const Case cases[] = {
      {{"--max-skew", "nan"}, "corvane-audit: --max-skew 'nan': give a number of seconds from 0 to 3600\n"},
      {{"--max-skew", "inf"}, "corvane-audit: --max-skew 'inf': give a number of seconds from 0 to 3600\n"},
      {{"--max-skew", "-1"}, "corvane-audit: --max-skew '-1': give a number of seconds from 0 to 3600\n"},
      {{"--max-skew", "abc"}, "corvane-audit: --max-skew 'abc': give a number of seconds from 0 to 3600\n"},
      {{"--max-skew", ""}, "corvane-audit: --max-skew '': give a number of seconds from 0 to 3600\n"},
      {{"--max-skew", "3600.5"}, "corvane-audit: --max-skew '3600.5': give a number of seconds from 0 to 3600\n"},
      {{"--max-skew", "1\x1b[2J"}, "corvane-audit: --max-skew '1\\x1B[2J': give a number of seconds from 0 to 3600\n"},
      {{"--no-such-option"}, "corvane-audit: The following argument was not expected: --no-such-option (see --help)\n"},
      {{"--max-skew"}, "corvane-audit: --max-skew: 1 required SECONDS missing (see --help)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const RunResult result = run_audit(dir.path(), c.options);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(result.out, "");
  }
  EXPECT_EQ(run_audit(dir.path(), {"--max-skew", "3600"}).exit_status, 1);
  const RunResult absent = run_audit(dir.file("absent"), {});
  EXPECT_EQ(absent.exit_status, 2);
  EXPECT_EQ(absent.err, "corvane-audit: cannot use the directory " + dir.file("absent") + ": No such file or directory\n");
}

// Control bytes from the settings reach the text report escaped.
TEST(AuditText, ControlBytesFromTheRunDirectoryAreEscaped) {
  TempDir dir;
  dir.write("ship.inp", "p\x1b]0;owned\x07\ns\n7 7\n4\n");
  const RunResult result = run_audit(dir.path(), {});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
  EXPECT_NE(result.out.find("settings ship.inp: primary 'p\\x1B]0;owned\\x07'"), std::string::npos) << result.out;
  // Long names are never cut: a finding with two names of about 250 bytes.
  const std::string deep = dir.file(std::string(140 - dir.path().size(), 'r'));
  std::filesystem::create_directory(deep);
  const std::string primary(90, 'x'), secondary(90, 'y');
  write_file(deep + "/ship.inp", primary + "\n" + secondary + "\n7 7\n4\n");
  write_file(deep + "/" + primary + "0400700.p01", "HDR      00 00\n0000000,a,b,c,d,e,f,1,2,r\n0001000,a,b,c,d,e,f,1,2,r\n");
  write_file(deep + "/" + secondary + "0400700.p02", "HDR      00 00\n0000200,3,T\n");
  const RunResult long_names = run_audit(deep, {});
  const std::string expected = "records left unpaired: 1 primary, 0 secondary, from line 3 of " + deep + "/" + primary +
                               "0400700.p01 (" + deep + "/" + secondary + "0400700.p02 ends first)\n";
  EXPECT_GT(expected.size(), 512u);
  EXPECT_NE(long_names.out.find(expected), std::string::npos) << long_names.out;
}

// Peak memory does not grow with the number of days: 5000 against 10 (the
// day lines spooled to a file, the skipped hours one finding).
TEST(AuditMemory, PeakMemoryStaysFlatOverManyDays) {
#if defined(__SANITIZE_ADDRESS__) || ADDRESS_SANITIZER_IN_CLANG
  GTEST_SKIP() << "the sanitizer's own memory hides the audit's";
#endif
  if (!testing::test_wrapper().empty()) GTEST_SKIP() << "the peak is the wrapper's (an emulator's) own";
  TempDir dir;
  long peak[2];
  int k = 0;
  RunResult result;
  for (const char* range : {"0 9", "0 4999"}) {
    dir.write("ship.inp", std::string("p\ns\n") + range + "\n4\n");
    result = run_audit(dir.path(), {});
    ASSERT_EQ(result.exit_status, 1);
    peak[k++] = result.max_rss_kb;
  }
  // Every day's line came back from the spool; the skipped hours and the
  // days without hourly files are one finding each.
  EXPECT_NE(result.out.find("\nday 4999  ship04***.dat  hours  0 combined, 24 skipped"), std::string::npos);
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1 + 5000 + 1 + 1 + 4);
  EXPECT_NE(result.out.find("\n  day 0 hour 00 to day 4999 hour 23: 120000 hours skipped: the primary files "),
            std::string::npos);
  EXPECT_LT(peak[1], peak[0] + peak[0] / 10) << peak[0] << " KB for 10 days, " << peak[1] << " KB for 5000";
  RecordProperty("peak_kb_10_days", static_cast<int>(peak[0]));
  RecordProperty("peak_kb_5000_days", static_cast<int>(peak[1]));
}

}  // namespace
}  // namespace corvane
