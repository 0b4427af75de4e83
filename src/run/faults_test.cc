// Faults staged around the real binary: full disks, refused and vanishing
// files, huge lines, binary bytes and interrupts in the middle of a run.
#include <fcntl.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "test_host.h"
#include "files/connection.h"
#include "files/diagnostics.h"
#include "files/run_end.h"
#include "files/interrupts.h"
#include "run_corvane.h"
#include "temp_dir.h"

namespace corvane {
namespace {

using testing::run_corvane;
using testing::run_in_child;
using testing::RunOptions;
using testing::RunResult;
using testing::severe;
using testing::TempDir;

constexpr std::size_t kDayLine = 44;

// "ship.inp" for days first..last of year 4 with the given stream prefixes.
std::string settings(const std::string& primary, const std::string& secondary, int first, int last) {
  return primary + "\n" + secondary + "\n" + std::to_string(first) + " " + std::to_string(last) + "\n4\n";
}

std::string hourly_name(const std::string& prefix, int day, int hour, const char* suffix) {
  char text[32];
  std::snprintf(text, sizeof text, "04%03d%02d.%s", day, hour, suffix);
  return prefix + text;
}

std::string day_name(int day) {
  char text[32];
  std::snprintf(text, sizeof text, "ship04%03d.dat", day);
  return text;
}

// An hourly file: a header, then `records` data records (minute, milliseconds
// and the fields the day lines take).
std::string primary_file(int records, int seed = 0) {
  std::string bytes = "NAV      07 30 header\r\n";
  for (int k = 0; k < records; ++k) {
    char text[128];
    std::snprintf(text, sizeof text, "%02d%05d,a,b,c,d,e,f,%d.%d,-%d.5,rest\r\n", k % 60, (k * 37 + seed) % 60000,
                  k % 900, k % 10, k % 90);
    bytes += text;
  }
  return bytes;
}
std::string secondary_file(int records) {
  std::string bytes = "HDG      07 30 header\r\n";
  for (int k = 0; k < records; ++k) {
    char text[64];
    std::snprintf(text, sizeof text, "%02d%05d,%d.%d,T\r\n", k % 60, (k * 53) % 60000, k % 360, k % 10);
    bytes += text;
  }
  return bytes;
}

// A cruise of whole hours: every hour of days first..last gets `records` pairs.
void write_cruise(const TempDir& dir, int first, int last, int records, int hours = 24) {
  dir.write("ship.inp", settings("p", "s", first, last));
  for (int day = first; day <= last; ++day) {
    for (int hour = 0; hour < hours; ++hour) {
      dir.write(hourly_name("p", day, hour, "p01"), primary_file(records, hour));
      dir.write(hourly_name("s", day, hour, "p02"), secondary_file(records));
    }
  }
}

// The day files of an uninterrupted run over a copy of the same input.
std::vector<std::string> reference_days(const std::function<void(const TempDir&)>& make, int first, int last) {
  TempDir dir;
  make(dir);
  RunResult result = run_corvane(dir.path());
  EXPECT_EQ(result.exit_status, 0) << result.err;
  std::vector<std::string> days;
  for (int day = first; day <= last; ++day) days.push_back(dir.read(day_name(day)));
  return days;
}

// Whether `file` is whole day lines and the start of `reference`.
::testing::AssertionResult whole_lines_of(const std::string& file, const std::string& reference) {
  if (file.size() % kDayLine != 0)
    return ::testing::AssertionFailure() << file.size() << " bytes are not whole day lines";
  if (reference.compare(0, file.size(), file) != 0 || file.size() > reference.size())
    return ::testing::AssertionFailure() << "the lines differ from the uninterrupted run's";
  return ::testing::AssertionSuccess();
}

// The disk fills up in the middle of a day line: the part of the line that
// was taken is continued until the system refuses the rest; that refusal is
// the failed write, with its host line, condition 38, and the day file holds
// the whole lines before it.
struct FullDisk {
  std::string err;
  int status;
  std::string day_file;
};

void expect_full_part_way(const FullDisk& full, const std::string& host_line, const std::string& day_file_name,
                          const std::string& reference) {
  EXPECT_EQ(full.err, host_line + severe(38, "error during write, unit 3, file " + day_file_name));
  EXPECT_EQ(full.status, 38);
  EXPECT_GT(full.day_file.size(), 0u);
  EXPECT_LT(full.day_file.size(), reference.size());
  EXPECT_TRUE(whole_lines_of(full.day_file, reference));
}

TEST(Faults, FileSizeLimitPartWayThroughADayKeepsWholeLines) {
  auto make = [](const TempDir& dir) { write_cruise(dir, 1, 1, 60, 2); };
  std::string reference = reference_days(make, 1, 1)[0];
  ASSERT_EQ(reference.size(), 120 * kDayLine);
  // The file may grow to 100 bytes (the third line crosses the limit) or
  // 3000 (line 69 does).
  for (rlim_t bytes : {100, 3000}) {
    TempDir dir;
    make(dir);
    // As `(ulimit -f N; corvane)` runs it: SIGXFSZ at its default effect.
    RunResult result = run_in_child([&] {
      struct rlimit limit = {bytes, bytes};
      setrlimit(RLIMIT_FSIZE, &limit);
      RunResult run = run_corvane(dir.path());
      std::fputs(run.err.c_str(), stderr);
      testing::end_child(run.exit_status);
    });
    expect_full_part_way({result.err, result.exit_status, dir.read(day_name(1))}, "kestrel: File too large\r\n",
                         dir.file(day_name(1)), reference);
    EXPECT_EQ(dir.read(day_name(1)).size(), bytes / kDayLine * kDayLine) << bytes;
  }
}

TEST(Faults, FullTmpfsPartWayThroughADayKeepsWholeLines) {
  if (!testing::running_as_root()) GTEST_SKIP() << "mounting a tmpfs needs root";
  auto make = [](const TempDir& dir) { write_cruise(dir, 1, 1, 60, 2); };
  std::string reference = reference_days(make, 1, 1)[0];
  TempDir dir;
  write_cruise(dir, 1, 1, 60, 2);
  const std::string disk = dir.file("disk");
  ASSERT_EQ(mkdir(disk.c_str(), 0777), 0);
  // In a mount namespace of its own, a child mounts two pages of tmpfs (one
  // for "ship.inp", one for the day file), runs corvane there and copies the
  // day file out before the mount goes away with it.
  RunResult result = run_in_child([&] {
    if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("corvane-test", disk.c_str(), "tmpfs", 0, "size=8k") != 0)
      testing::end_child(200);
    testing::write_file(disk + "/ship.inp", settings(dir.file("p"), dir.file("s"), 1, 1));
    RunResult run = run_corvane(disk);
    testing::write_file(dir.file("copied.dat"), testing::read_file(disk + "/" + day_name(1)));
    std::fputs(run.err.c_str(), stderr);
    testing::end_child(run.exit_status);
  });
  if (result.exit_status == 200) GTEST_SKIP() << "no tmpfs can be mounted here";
  expect_full_part_way({result.err, result.exit_status, dir.read("copied.dat")}, "kestrel: No space left on device\r\n",
                       disk + "/" + day_name(1), reference);
  EXPECT_EQ(dir.read("copied.dat").size(), 4096 / kDayLine * kDayLine);
}

TEST(FaultsDevFull, FullDeviceOnTheSecondDayKeepsTheFirstWhole) {
  auto make = [](const TempDir& dir) { write_cruise(dir, 1, 2, 5, 3); };
  std::vector<std::string> reference = reference_days(make, 1, 2);
  TempDir dir;
  make(dir);
  ASSERT_EQ(symlink("/dev/full", dir.file(day_name(2)).c_str()), 0);
  RunResult result = run_corvane(dir.path());
  EXPECT_EQ(result.err, "kestrel: No space left on device\r\n" +
                            severe(38, "error during write, unit 3, file " + dir.file(day_name(2))));
  EXPECT_EQ(result.exit_status, 38);
  EXPECT_EQ(dir.read(day_name(1)), reference[0]);
}

TEST(Faults, ReadOnlyHourlyFilesAreReadByAnUnprivilegedUser) {
  if (std::string why = testing::unprivileged_run_unavailable(); !why.empty()) GTEST_SKIP() << why;
  auto make = [](const TempDir& dir) { write_cruise(dir, 1, 1, 5, 3); };
  std::string reference = reference_days(make, 1, 1)[0];
  TempDir dir;
  make(dir);
  for (int hour = 0; hour < 3; ++hour) {
    ASSERT_EQ(chmod(dir.file(hourly_name("p", 1, hour, "p01")).c_str(), 0444), 0);
    ASSERT_EQ(chmod(dir.file(hourly_name("s", 1, hour, "p02")).c_str(), 0444), 0);
  }
  RunOptions unprivileged;
  unprivileged.unprivileged = true;
  RunResult result = run_corvane(dir.path(), unprivileged);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(dir.read(day_name(1)), reference);
}

TEST(Faults, DirectoriesWhereHourlyFilesShouldBeSkipTheirHours) {
  // Hour 0 has a directory for its primary file, hour 1 for its secondary
  // file; hour 2 alone gives lines.
  auto make = [](const TempDir& dir) {
    write_cruise(dir, 1, 1, 4, 3);
    for (const std::string& name : {hourly_name("p", 1, 0, "p01"), hourly_name("s", 1, 1, "p02")}) {
      std::remove(dir.file(name).c_str());
      mkdir(dir.file(name).c_str(), 0777);
    }
  };
  TempDir dir;
  make(dir);
  RunResult result = run_corvane(dir.path());
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
  std::string day = dir.read(day_name(1));
  EXPECT_EQ(day.size(), 4 * kDayLine);
  // The same lines as a cruise without hours 0 and 1.
  TempDir only_hour_2;
  write_cruise(only_hour_2, 1, 1, 4, 3);
  for (const char* stream : {"p", "s"})
    for (int hour : {0, 1})
      std::remove(only_hour_2.file(hourly_name(stream, 1, hour, stream[0] == 'p' ? "p01" : "p02")).c_str());
  ASSERT_EQ(run_corvane(only_hour_2.path()).exit_status, 0);
  EXPECT_EQ(day, only_hour_2.read(day_name(1)));
}

TEST(Faults, HourlyFileRemovedBetweenTheDaysSkipsOnlyItsHour) {
  auto make = [](const TempDir& dir) { write_cruise(dir, 1, 2, 3, 24); };
  std::vector<std::string> reference = reference_days(make, 1, 2);
  TempDir dir;
  make(dir);
  // Hour 23 of day 1 comes through a FIFO that this test holds open for
  // writing, so the run waits there, its header read, until this test has
  // removed hour 5 of day 2 and written the rest.
  const std::string fifo = dir.file(hourly_name("p", 1, 23, "p01"));
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  const int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const std::string hour_23 = primary_file(4, 23);
  const std::size_t header_end = hour_23.find('\n') + 1;
  ASSERT_EQ(write(writer, hour_23.data(), header_end), static_cast<ssize_t>(header_end));
  RunResult result;
  std::thread run([&] { result = run_corvane(dir.path()); });
  int unread = 1;
  for (int k = 0; k < 6000 && ioctl(writer, FIONREAD, &unread) == 0 && unread > 0; ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(unread, 0) << "the run did not reach hour 23 of day 1";
  ASSERT_EQ(std::remove(dir.file(hourly_name("p", 2, 5, "p01")).c_str()), 0);
  // Three records and the secondary's end of file: no read waits on the FIFO again.
  const std::string records = hour_23.substr(header_end);
  ASSERT_EQ(write(writer, records.data(), records.size()), static_cast<ssize_t>(records.size()));
  ASSERT_EQ(close(writer), 0);
  run.join();
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(dir.read(day_name(1)), reference[0]);
  // Day 2 lacks exactly the three lines of hour 5.
  EXPECT_EQ(dir.read(day_name(2)), reference[1].substr(0, 5 * 3 * kDayLine) + reference[1].substr(6 * 3 * kDayLine));
}

TEST(Faults, HundredMegabyteLineGrowsTheBufferAndTheRunGoesOn) {
  constexpr std::size_t kLine = std::size_t{100} << 20;
  TempDir dir;
  write_cruise(dir, 1, 1, 3, 2);
  // Hour 0's primary file ends in a 100 MB record without a line feed; its
  // first 90 bytes make a record like any other.
  {
    std::string bytes = primary_file(2) + "0000001,a,b,c,d,e,f,1.5,2.5,";
    std::FILE* out = std::fopen(dir.file(hourly_name("p", 1, 0, "p01")).c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::string chunk(1 << 20, 'x');
    for (std::size_t put = bytes.size(); put < kLine; put += chunk.size()) std::fwrite(chunk.data(), 1, chunk.size(), out);
    std::fclose(out);
  }
  RunResult result = run_corvane(dir.path());
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
  std::string day = dir.read(day_name(1));
  ASSERT_EQ(day.size(), 6 * kDayLine);  // hour 0: 3 pairs, the long record the third; hour 1: 3 pairs
  EXPECT_EQ(day.substr(2 * kDayLine + 22, 20), "   2.2    2.5    1.5");
  // The line is held once, in a buffer at most twice its size, not copied over and over.
  EXPECT_LT(result.max_rss_kb, static_cast<long>(4 * kLine / 1024)) << "peak memory in KiB";
}

TEST(Faults, NulAndHighBytesAnywhere) {
  const std::string p_ok = primary_file(1), s_ok = secondary_file(1);
  struct Case {
    const char* name;
    std::string settings;
    std::vector<std::pair<std::string, std::string>> files;
    int status;
    std::string err;       // "" for none; "64" and "59" stand for their lines
    std::size_t lines;     // day lines of day 1 when the run ends normally
  };
  std::string nul(1, '\0');
  std::string high = "\x80\xe9\xff";
  const std::vector<Case> cases = {
      {"high bytes in a prefix name files", settings("p" + high, "s" + high, 1, 1),
       {{hourly_name("p" + high, 1, 0, "p01"), p_ok}, {hourly_name("s" + high, 1, 0, "p02"), s_ok}}, 0, "", 1},
      {"a NUL in a prefix skips every hour", settings("p" + nul + "q", "s", 1, 1),
       {{hourly_name("p", 1, 0, "p01"), p_ok}, {hourly_name("s", 1, 0, "p02"), s_ok}}, 0, "", 0},
      {"a NUL in a number line", "p\ns\n1" + nul + " 1\n4\n", {}, 59, "59", 0},
      {"a high byte in a number line", "p\ns\n1 1\n" + high + "\n", {}, 59, "59", 0},
      {"NUL and high bytes in ignored columns",
       settings("p", "s", 1, 1),
       {{hourly_name("p", 1, 0, "p01"), "NAV" + nul + high + "  07 30" + nul + "\r\n0512345," + high + "," + nul +
                                            ",c,d,e,f,12.5,-3.2," + nul + std::string(100, '\xff') + "\r\n"},
        {hourly_name("s", 1, 0, "p02"), std::string(9, '\xff') + "07 30\r\n0100000,7.0," + nul + "\r\n"}},
       0, "", 1},
      {"a NUL in a millisecond count", settings("p", "s", 1, 1),
       {{hourly_name("p", 1, 0, "p01"), "NAV\r\n05" + nul + "2345,a,b,c,d,e,f,1,2\r\n"},
        {hourly_name("s", 1, 0, "p02"), s_ok}}, 64, "64", 0},
      {"a high byte in a value field", settings("p", "s", 1, 1),
       {{hourly_name("p", 1, 0, "p01"), p_ok}, {hourly_name("s", 1, 0, "p02"), "H\r\n0000000,1" + high + ",T\r\n"}},
       64, "64", 0},
      {"a NUL line among the records", settings("p", "s", 1, 1),
       {{hourly_name("p", 1, 0, "p01"), p_ok + nul + "\r\n"}, {hourly_name("s", 1, 0, "p02"), s_ok + "\r\n"}}, 64,
       "64", 0},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("ship.inp", c.settings);
    for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
    RunResult result = run_corvane(dir.path());
    std::string err = c.err == "64"   ? severe(64, "input conversion error, unit -5, file Internal Formatted Read")
                      : c.err == "59" ? severe(59, "list-directed I/O syntax error, unit 1, file " + dir.file("ship.inp"))
                                      : c.err;
    EXPECT_EQ(result.err, err) << c.name;
    EXPECT_EQ(result.exit_status, c.status) << c.name;
    if (c.status == 0) {
      EXPECT_EQ(dir.read(day_name(1)).size(), c.lines * kDayLine) << c.name;
    }
  }
  // The record with NUL and high bytes around its fields reads like a plain one.
  TempDir dir;
  dir.write("ship.inp", cases[4].settings);
  for (const auto& [name, bytes] : cases[4].files) dir.write(name, bytes);
  ASSERT_EQ(run_corvane(dir.path()).exit_status, 0);
  EXPECT_EQ(dir.read(day_name(1)), "  1.316115   1.313194    7.0   -3.2   12.5\r\n");
}

// A long run interrupted while it writes its day files, which held the lines
// of an earlier run: the finished days are whole, the day under way holds
// whole lines of this run only, the days not reached keep their old content.
TEST(Faults, InterruptsInTheMiddleOfALongRunLeaveWholeLines) {
  constexpr int kDays = 8;
  std::string old_day;
  for (int k = 0; k < 12000; ++k) old_day += "an old line of an earlier run, longer than a day line\r\n";
  // Every hour is the same pair of files, linked under each hour's names.
  auto make = [&](const TempDir& dir) {
    dir.write("ship.inp", settings("p", "s", 1, kDays));
    dir.write("P", primary_file(400));
    dir.write("S", secondary_file(400));
    for (int day = 1; day <= kDays; ++day) {
      dir.write(day_name(day), old_day);
      for (int hour = 0; hour < 24; ++hour) {
        symlink("P", dir.file(hourly_name("p", day, hour, "p01")).c_str());
        symlink("S", dir.file(hourly_name("s", day, hour, "p02")).c_str());
      }
    }
  };
  std::vector<std::string> reference = reference_days(make, 1, kDays);
  struct Case {
    int signal_number;
    const char* event;
  };
  for (const Case& c : {Case{SIGINT, "control-C"}, Case{SIGQUIT, "control-BREAK"}, Case{SIGHUP, "window-CLOSE"}}) {
    TempDir dir;
    make(dir);
    // The run cannot get past day 4: its hour 12 primary file is a FIFO that
    // this test holds open for writing and never writes, so the interrupt
    // always comes before the end.
    unlink(dir.file(hourly_name("p", 4, 12, "p01")).c_str());
    ASSERT_EQ(mkfifo(dir.file(hourly_name("p", 4, 12, "p01")).c_str(), 0644), 0);
    const int silent_writer = open(dir.file(hourly_name("p", 4, 12, "p01")).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(silent_writer, 0);
    RunOptions options;
    options.send_signal = c.signal_number;
    // Once day 3 has its first new line (its old content is gone).
    options.signal_when = [&] {
      struct stat st;
      return stat(dir.file(day_name(3)).c_str(), &st) == 0 && st.st_size < static_cast<off_t>(old_day.size());
    };
    RunResult result = run_corvane(dir.path(), options);
    close(silent_writer);
    EXPECT_EQ(result.err, std::string("kestrel: error (200): program aborting due to ") + c.event + " event\r\n");
    EXPECT_EQ(result.exit_status, 128 + c.signal_number) << c.event;
    int day = 1;
    while (day <= kDays && dir.read(day_name(day)) == reference[day - 1]) ++day;
    EXPECT_GE(day, 3) << c.event << ": days 1 and 2 were finished";
    EXPECT_LE(day, kDays) << c.event << ": the run ended before the interrupt";
    if (day <= kDays && dir.read(day_name(day)) != old_day) {
      EXPECT_TRUE(whole_lines_of(dir.read(day_name(day)), reference[day - 1])) << c.event << ": day " << day;
      ++day;
    }
    for (; day <= kDays; ++day) EXPECT_EQ(dir.read(day_name(day)), old_day) << c.event << ": day " << day;
  }
}

// An interrupt that comes while the first line of a day is being written: the
// run ends after the cut behind that line, so no old line stays behind it.
TEST(Faults, InterruptDuringTheFirstLineOfADayStillCutsTheOldContent) {
  TempDir dir;
  const std::string name = dir.file(day_name(1));
  const std::string old = std::string(300, 'o') + "\r\n";
  dir.write(day_name(1), old);
  const std::string line = std::string(42, 'n') + "\r\n";
  // Sends the interrupt from inside the write and lets it be handled there.
  class InterruptingHost : public TestHost {
   public:
    InterruptingHost() : TestHost(TestHost::pass_through) {}
    std::uint32_t write_line(FileHandle file, const char* from, std::size_t count) override {
      std::uint32_t put = TestHost::write_line(file, from, count);
      kill(getpid(), SIGINT);
      usleep(300000);
      return put;
    }
  };
  RunResult result = run_in_child([&] {
    watch_interrupts();
    InterruptingHost interrupting;
    ScopedHost scoped(&interrupting);
    open_connection(3, name, OpenStatus::unknown, Recovery::none);
    write_record(3, line.data(), line.size());
    usleep(300000);
    end_process_now({Ending::normal, 0});
  });
  EXPECT_EQ(result.err, "kestrel: error (200): program aborting due to control-C event\r\n");
  EXPECT_EQ(result.exit_status, 130);
  EXPECT_EQ(dir.read(day_name(1)), line);
}

}  // namespace
}  // namespace corvane
