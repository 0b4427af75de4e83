// The real binary, run in a temporary directory.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "run_corvane.h"
#include "temp_dir.h"

namespace corvane {
namespace {

using testing::run_corvane;
using testing::RunOptions;
using testing::RunResult;
using testing::severe;
using testing::TempDir;

// With no ship.inp, the open creates it empty, and the first prefix read meets end of file;
// condition 24 is both the message and the exit status.
TEST(Run, MissingSettingsFileIsCreatedEmptyAndEndsWithEndOfFile) {
  TempDir dir;
  RunResult result = run_corvane(dir.path());
  EXPECT_EQ(result.err, severe(24, "end-of-file during read, unit 1, file " + dir.file("ship.inp")));
  EXPECT_EQ(result.exit_status, 24);
  ASSERT_TRUE(dir.exists("ship.inp"));
  EXPECT_EQ(dir.read("ship.inp"), "");
  EXPECT_EQ(result.out, "");
}

TEST(Run, SettingsFailuresNameTheirCondition) {
  struct Case {
    const char* name;
    std::string settings;
    int condition;
    const char* text;
  };
  // "12a" has a letter (syntax error, 59); eleven nines exceed 2147483647 (conversion error, 64);
  // the last two end the file before the day pair or the year is complete.
  const Case cases[] = {
      {"letter in a day", "/a/p\n/a/s\n12a 13\n4\n", 59, "list-directed I/O syntax error"},
      {"eleven nines", "/a/p\n/a/s\n99999999999 1\n4\n", 64, "input conversion error"},
      {"only two lines", "/a/p\n/a/s\n", 24, "end-of-file during read"},
      {"year missing", "/a/p\n/a/s\n1 2\n\n  \n", 24, "end-of-file during read"},
  };
  // Each case gets its own directory, so no file from an earlier case can change the outcome.
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("ship.inp", c.settings);
    RunResult result = run_corvane(dir.path());
    EXPECT_EQ(result.err, severe(c.condition, std::string(c.text) + ", unit 1, file " + dir.file("ship.inp")))
        << c.name;
    EXPECT_EQ(result.exit_status, c.condition) << c.name;
  }
}

TEST(Run, DirectoryNamedLikeTheSettingsFileIsRefused) {
  TempDir dir;
  // A directory in place of the settings file fails the open on unit 1 with condition 9 rather
  // than being created.
  ASSERT_EQ(mkdir(dir.file("ship.inp").c_str(), 0755), 0);
  RunResult result = run_corvane(dir.path());
  EXPECT_EQ(result.err, severe(9, "permission to access file denied, unit 1, file " + dir.file("ship.inp")));
  EXPECT_EQ(result.exit_status, 9);
}

// With first day 5 and last day 4 no day runs, so even the day whose primary hourly file exists
// gets no day file.
TEST(Run, FirstDayAboveLastDayMakesNoDayFile) {
  TempDir dir;
  dir.write("ship.inp", "p\ns\n5 4\n4\n");
  dir.write("p0400500.p01", "header\n");
  RunResult result = run_corvane(dir.path());
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_FALSE(dir.exists("ship04005.dat"));
  EXPECT_FALSE(dir.exists("ship04004.dat"));
}

TEST(Run, ExtremeDayRangeMeansNoDayWithoutOverflow) {
  TempDir dir;
  // last - first + 1 overflows 32 bits; it must still mean no day.
  dir.write("ship.inp", "p\ns\n2147483647 -2147483648\n4\n");
  // The two values are the int32 extremes the number list accepts, so the range must be compared
  // without computing a day count that overflows.
  RunResult result = run_corvane(dir.path());
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  // 29 is the byte length written above, so the file is unchanged.
  EXPECT_EQ(dir.read("ship.inp").size(), 29u);  // the settings file is never written
}

TEST(Run, DaysWithoutHourlyFilesCreateOrKeepTheirDayFiles) {
  TempDir dir;
  // The prefixes lead to a directory that does not exist, so each of days 122 to 124 of year 4 has
  // no hourly input.
  dir.write("ship.inp", "/nowhere/p\n/nowhere/s\n122 124\n4\n");
  const std::string old_content = "old line 1\r\nold line 2\r\nno line end";
  dir.write("ship04123.dat", old_content);
  RunResult result = run_corvane(dir.path());
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(dir.read("ship04122.dat"), "");
  // An existing day file keeps its bytes exactly, line ends and the unterminated last line
  // included; the day past the range gets no file.
  EXPECT_EQ(dir.read("ship04123.dat"), old_content);
  EXPECT_EQ(dir.read("ship04124.dat"), "");
  EXPECT_FALSE(dir.exists("ship04125.dat"));
}

TEST(Run, TextsThatDoNotFitBecomeAsterisksSilently) {
  struct Case {
    const char* day_range_and_year;
    const char* day_file;
  };
  // Year 0 becomes "00" and day 5 "005"; day 1000 and -1 need asterisks at width 3, and years 2004
  // and 100 need them at width 2.
  const Case cases[] = {
      {"5 5\n0\n", "ship00005.dat"},
      {"365 365\n99\n", "ship99365.dat"},
      {"1000 1000\n4\n", "ship04***.dat"},
      {"-1 -1\n2004\n", "ship*****.dat"},
      {"7 7\n100\n", "ship**007.dat"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("ship.inp", std::string("p\ns\n") + c.day_range_and_year);
    RunResult result = run_corvane(dir.path());
    EXPECT_EQ(result.exit_status, 0) << c.day_file;
    EXPECT_EQ(result.err, "") << c.day_file;
    EXPECT_TRUE(dir.exists(c.day_file)) << c.day_file;
  }
}

TEST(Run, DayFileThatCannotBeOpenedEndsTheRun) {
  TempDir dir;
  dir.write("ship.inp", "p\ns\n1 1\n4\n");
  // A directory where the day file goes fails its open on unit 3 with condition 9 and ends the
  // run.
  ASSERT_EQ(mkdir(dir.file("ship04001.dat").c_str(), 0755), 0);
  RunResult result = run_corvane(dir.path());
  EXPECT_EQ(result.err, severe(9, "permission to access file denied, unit 3, file " + dir.file("ship04001.dat")));
  EXPECT_EQ(result.exit_status, 9);
}

TEST(Run, DayFileLockedByAnotherProgramShowsTheHostLine) {
  TempDir dir;
  dir.write("ship.inp", "p\ns\n1 1\n4\n");
  dir.write("ship04001.dat", "");
  // Another process holding a write lock makes the open fail with condition 30, preceded by a line
  // carrying the system error text.
  int fd = testing::hold_write_lock(dir.file("ship04001.dat"));
  ASSERT_GE(fd, 0);
  RunResult result = run_corvane(dir.path());
  close(fd);
  EXPECT_EQ(result.err, "kestrel: Resource temporarily unavailable\r\n" +
                            severe(30, "open failure, unit 3, file " + dir.file("ship04001.dat")));
  EXPECT_EQ(result.exit_status, 30);
}

TEST(Run, ReadOnlyDayFileWithoutLinesIsNoError) {
  // The run must be unprivileged so that the read-only mode applies; a privileged process would
  // not be stopped by mode 0444.
  if (std::string why = testing::unprivileged_run_unavailable(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  dir.write("ship.inp", "p\ns\n1 1\n4\n");
  dir.write("ship04001.dat", "kept\r\n");
  ASSERT_EQ(chmod(dir.file("ship04001.dat").c_str(), 0444), 0);
  RunOptions unprivileged;
  unprivileged.unprivileged = true;
  RunResult result = run_corvane(dir.path(), unprivileged);
  // With no hourly lines for the day, the read-only day file is never written, so it stays as it
  // was and no error arises.
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(dir.read("ship04001.dat"), "kept\r\n");
}

TEST(Run, InterruptsPrintTheEventAndEndWithTheSignalStatus) {
  struct Case {
    int signal_number;
    const char* event;
  };
  const Case cases[] = {{SIGINT, "control-C"}, {SIGQUIT, "control-BREAK"}, {SIGHUP, "window-CLOSE"}};
  for (const Case& c : cases) {
    TempDir dir;
    // A FIFO nobody writes keeps the run waiting in its first read.
    ASSERT_EQ(mkfifo(dir.file("ship.inp").c_str(), 0644), 0);
    RunOptions options;
    options.send_signal = c.signal_number;
    RunResult result = run_corvane(dir.path(), options);
    EXPECT_EQ(result.err, std::string("kestrel: error (200): program aborting due to ") + c.event + " event\r\n")
        << c.event;
    // The status is 128 plus the signal number, for example 130 for SIGINT, yet signal is 0: the
    // run exits normally rather than dying by the signal.
    EXPECT_EQ(result.exit_status, 128 + c.signal_number) << c.event;
    EXPECT_EQ(result.signal, 0) << c.event;
  }
}

// An hourly file that is a FIFO: read to the end of what its writer writes, and
// as empty (the end of the run, condition 24) when nothing writes; never a
// wait for ever. A run still going after 20 s is killed.
TEST(Run, FifoAsAnHourlyFileIsReadFromItsWriterOrAsEmpty) {
  // The two adjacent literals are joined into one header line shared by both streams.
  const std::string header = "000000000" "00:00\n";
  const std::string primary = header + "0038563,5419.0197,N,01007.9268,E,1,07,12.5,270.0,\n";
  const std::string secondary = header + "0038791,270.2,T,\n";
  auto make = [&](const TempDir& dir) {
    dir.write("ship.inp", "p\ns\n1 1\n4\n");
    dir.write("s0400100.p02", secondary);
  };
  RunOptions bounded;
  bounded.send_signal = SIGKILL;
  auto start = std::chrono::steady_clock::now();
  bounded.signal_when = [&] { return std::chrono::steady_clock::now() - start > std::chrono::seconds(20); };

  TempDir plain;
  make(plain);
  plain.write("p0400100.p01", primary);
  // A run with an ordinary primary file gives the reference day file that the FIFO run with a
  // writer must match byte for byte.
  ASSERT_EQ(run_corvane(plain.path()).exit_status, 0);
  ASSERT_EQ(plain.read("ship04001.dat").size(), 44u);

  for (bool writer : {false, true}) {
    TempDir dir;
    make(dir);
    const std::string fifo = dir.file("p0400100.p01");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // The writer is there before the run: it has written the hour and closes
    // its end once the run has read it all and waits for more.
    std::thread writing;
    if (writer) {
      // On Linux, opening read-write does not block and lets the hour be written before any
      // reader; it also lets the write-only open succeed at once.
      const int both = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
      ASSERT_GE(both, 0);
      ASSERT_EQ(write(both, primary.data(), primary.size()), static_cast<ssize_t>(primary.size()));
      const int write_end = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
      ASSERT_GE(write_end, 0);
      close(both);
      writing = std::thread([write_end] {
        // Polls every 10 ms, up to 2000 times (20 s), until the run has drained the pipe; it then
        // waits 50 ms and closes, so the run sees end of file.
        int unread = 1;
        for (int k = 0; k < 2000 && ioctl(write_end, FIONREAD, &unread) == 0 && unread > 0; ++k)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        close(write_end);
      });
    }
    // signal_when reads start by reference, so resetting it here makes the 20 s bound count from
    // this run alone.
    start = std::chrono::steady_clock::now();
    RunResult result = run_corvane(dir.path(), bounded);
    if (writing.joinable()) writing.join();
    // signal 0 shows the SIGKILL bound never fired, that is, the run did not wait for ever on the
    // FIFO.
    EXPECT_EQ(result.signal, 0) << "writer " << writer;
    if (writer) {
      EXPECT_EQ(result.exit_status, 0);
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(dir.read("ship04001.dat"), plain.read("ship04001.dat"));
    } else {
      // Without a writer, the FIFO reads as empty, and the run ends with condition 24, naming the
      // FIFO on unit 1.
      EXPECT_EQ(result.exit_status, 24);
      EXPECT_EQ(result.err, severe(24, "end-of-file during read, unit 1, file " + fifo));
    }
  }
}

}  // namespace
}  // namespace corvane
