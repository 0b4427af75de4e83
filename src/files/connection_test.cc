/*
 * Tests connection opening, re-opening, closing, name resolution and line reads against real files
 * in a temporary directory. A TestHost passes calls through to the real host and can stage a
 * failure. Cases that end the run go through run_in_child, and their standard-error text and exit
 * status are compared exactly. The connection table is global to the process, so a number opened
 * in one test keeps its slot in the tests after it. next_line gives each read as plain text so
 * that cases can compare strings.
 */
#include "files/connection-inl.h"

#include <gtest/gtest.h>

#include <string>

#include "test_host.h"
#include "files/condition.h"
#include "files/run_end.h"
#include "run_corvane.h"
#include "temp_dir.h"

namespace corvane {
namespace {

using testing::run_in_child;
using testing::RunResult;
using testing::ScopedCwd;
using testing::TempDir;

// Reads into a 90-byte blank-padded field and trims the trailing blanks; a recovered end of file
// gives "<eof>". For an all-blank field, find_last_not_of gives npos, and npos + 1 wraps to 0, so
// the result is "".
std::string next_line(int number) {
  char field[90];
  if (read_text_line(number, field, sizeof field, Recovery::returned) == ReadResult::end_of_file) return "<eof>";
  std::string line(field, sizeof field);
  return line.substr(0, line.find_last_not_of(' ') + 1);
}

TEST(Connection, ReopeningTheConnectedFileUnderAnotherNameKeepsThePosition) {
  TempDir dir;
  dir.write("a.p01", "one\ntwo\nthree\n");
  dir.write("b.p01", "bee\n");
  ScopedCwd cwd(dir.path());
  ASSERT_EQ(open_connection(1, dir.file("a.p01"), OpenStatus::old, Recovery::returned), 0);
  EXPECT_EQ(next_line(1), "one");
  // The status word "OLD  " loses its trailing blanks and is folded to lower case, so it matches
  // "old". "./a.p01" names the file that is already connected, so the same_file branch keeps the
  // read position and the first name.
  ASSERT_EQ(open_connection(1, "./a.p01", "OLD  ", Recovery::returned), 0);
  EXPECT_EQ(next_line(1), "two");
  // The same-file branch copies back the name the connection was first opened under, so the new
  // spelling is never kept.
  EXPECT_EQ(connection_name(1), dir.file("a.p01"));
  // Another file: the connected one is closed and the new one read from its start.
  ASSERT_EQ(open_connection(1, "b.p01", OpenStatus::old, Recovery::returned), 0);
  EXPECT_EQ(next_line(1), "bee");
  // A missing file still closes what was connected.
  EXPECT_EQ(open_connection(1, "missing.p01", OpenStatus::old, Recovery::returned), kFileNotFound);
  EXPECT_FALSE(is_connected(1));
  EXPECT_EQ(connection_name(1), dir.file("missing.p01"));
  close_connection(1);  // not connected: nothing happens
  // 77 was never opened, so find returns null and close_connection returns at once.
  close_connection(77);
  EXPECT_FALSE(is_connected(77));
}

TEST(Connection, NamesAreTrimmedAndMadeAbsolute) {
  TempDir dir;
  dir.write("x.p01", "x\n");
  ScopedCwd cwd(dir.path());
  // The 12 bytes are two blanks, "x.p01", two blanks, two NULs and a blank. resolve strips blanks
  // from the front, and blanks and NULs from the back in any mix, leaving "x.p01".
  ASSERT_EQ(open_connection(2, std::string("  x.p01  \0\0 ", 12), OpenStatus::old, Recovery::returned), 0);
  EXPECT_EQ(connection_name(2), dir.file("x.p01"));
  close_connection(2);
  // Nothing is collapsed: the kernel resolves '..' and '//' when the file is opened.
  ASSERT_EQ(open_connection(2, "sub/..//x.p01", OpenStatus::old, Recovery::returned), kFileNotFound);
  ASSERT_EQ(open_connection(2, dir.path() + "/./x.p01", OpenStatus::old, Recovery::returned), 0);
  // An absolute name is stored as written, "/./" included.
  EXPECT_EQ(connection_name(2), dir.path() + "/./x.p01");
  close_connection(2);
  // The NUL sits inside the trimmed name, so holds_nul refuses the open with kBadFileName before
  // the host is asked.
  EXPECT_EQ(open_connection(2, std::string("x\0.p01", 6), OpenStatus::old, Recovery::returned), kBadFileName);
  EXPECT_EQ(open_connection(2, "/", OpenStatus::old, Recovery::returned), kPermissionDenied);
  EXPECT_EQ(open_connection(2, "x.p01/y", OpenStatus::old, Recovery::returned), kFileNotFound);
  // The directory path plus 250 characters cannot fit in kNameRoom, so the trimmed relative name
  // is kept. The open then looks it up in the current directory and does not find it.
  EXPECT_EQ(open_connection(2, std::string(250, 'n'), OpenStatus::old, Recovery::returned), kFileNotFound);
  // This is the first case where the test expects the host to refuse the name itself.
  EXPECT_EQ(open_connection(2, std::string(256, 'n'), OpenStatus::old, Recovery::returned), kBadFileName);
  // A resolved name longer than 255 characters falls back to the trimmed name.
  EXPECT_EQ(connection_name(2), std::string(256, 'n'));
}

TEST(Connection, FileLockedByAnotherProgramIsAnOpenFailure) {
  TempDir dir;
  dir.write("held.p01", "x\n");
  // Returns a descriptor holding a write lock, or -1 when the lock cannot be had. The lock is
  // taken and released through this descriptor alone.
  int fd = testing::hold_write_lock(dir.file("held.p01"));
  ASSERT_GE(fd, 0);
  EXPECT_EQ(open_connection(1, dir.file("held.p01"), OpenStatus::old, Recovery::returned), kOpenFailure);
  EXPECT_FALSE(is_connected(1));
  close(fd);
  // Once the other holder's descriptor is closed, the same open succeeds.
  ASSERT_EQ(open_connection(1, dir.file("held.p01"), OpenStatus::old, Recovery::returned), 0);
  // While connected, other writers are kept out.
  EXPECT_EQ(testing::hold_write_lock(dir.file("held.p01")), -1);
  close_connection(1);
}

TEST(Connection, OpenAnswersOfTheHostReachTheCaller) {
  TempDir dir;
  dir.write("f.p01", "f\n");
  // pass_through leaves every call real except the open answer staged in fail_open.
  TestHost fake(TestHost::pass_through);
  ScopedHost scoped(&fake);
  for (int condition : {kFileNotFound, kOpenFailure, kPermissionDenied, kNoSuchDevice, kBadFileName}) {
    // Each answer carries one condition and no host error. With Recovery::returned that condition
    // comes back to the caller unchanged, and the connection is left unconnected.
    fake.fail_open = {FileHandle{}, false, false, condition, 0};
    EXPECT_EQ(open_connection(1, dir.file("f.p01"), OpenStatus::old, Recovery::returned), condition);
    EXPECT_FALSE(is_connected(1));
  }
}

// Every open only looks once the program asks for that: nothing is created,
// and a file another program holds is answered as in use.
TEST(Connection, InspectionOnlyOpensCreateNothingAndHoldNothing) {
  TempDir dir;
  dir.write("a.p01", "one\n");
  // Runs in a child because open_for_inspection_only changes every later open in the process and
  // cannot be undone. Each failed check sets its own bit in the exit status, so 0 means every
  // check passed.
  RunResult result = run_in_child([&] {
    open_for_inspection_only();
    int status = 0;
    // Under the usual intent, "unknown" would create the file. An inspection open creates nothing,
    // so the missing file is not found.
    if (open_connection(3, dir.file("new.dat"), OpenStatus::unknown, Recovery::returned) != kFileNotFound) status |= 1;
    if (open_connection(1, dir.file("a.p01"), OpenStatus::old, Recovery::returned) != 0) status |= 2;
    if (next_line(1) != "one") status |= 4;
    // Connected for inspection, the file stays free for others.
    int held = testing::hold_write_lock(dir.file("a.p01"));
    if (held < 0) status |= 8;
    close_connection(1);
    // The lock taken through `held` is still held in this child, so the re-open meets a file
    // another holder keeps and answers kOpenFailure.
    if (open_connection(1, dir.file("a.p01"), OpenStatus::old, Recovery::returned) != kOpenFailure) status |= 16;
    end_process_now({Ending::condition, status});
  });
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_FALSE(dir.exists("new.dat"));
}

// Fatal host failures, with their exact lines and exit status.
TEST(Connection, StagedHostFailuresEndTheRun) {
  TempDir dir;
  // The second line is 20000 bytes long, so reading it needs the line buffer to grow. The "growth"
  // case makes that growth fail.
  dir.write("f.p01", "line\n" + std::string(20000, 'z') + "\n");
  const std::string name = dir.file("f.p01");
  struct Case {
    const char* what;
    std::function<void(TestHost&)> stage;
    std::string err;
    int status;
  };
  const Case cases[] = {
      {"close", [](TestHost& f) { f.fail_close = kHostIoError; },
       "kestrel: Input/output error\r\nkestrel: severe (28): CLOSE error, unit 1, file " + name + "\r\n", 28},
      {"read", [](TestHost& f) { f.fail_read = kHostIoError; },
       "kestrel: Input/output error\r\nkestrel: severe (39): error during read, unit 1, file " + name + "\r\n", 39},
      {"growth", [](TestHost& f) { f.fail_resize = true; },
       "kestrel: severe (22): input record too long, unit 1, file " + name + "\r\n", 22},
      {"open without recovery", [](TestHost& f) { f.fail_open = {FileHandle{}, false, false, kOpenFailure, kHostIoError}; },
       "kestrel: Input/output error\r\nkestrel: severe (30): open failure, unit 1, file " + name + "\r\n", 30},
  };
  for (const Case& c : cases) {
    RunResult result = run_in_child([&] {
      TestHost fake(TestHost::pass_through);
      ScopedHost scoped(&fake);
      // Only the open case is staged before opening. The others are staged after it, so the open
      // succeeds and the failure comes on a read or the close.
      bool opening = std::string(c.what) == "open without recovery";
      if (opening) c.stage(fake);
      // In the open case a host error is staged, so its host text line comes before the severe
      // line. "growth" passes no host error, so it has a single line.
      open_connection(1, name, OpenStatus::unknown, Recovery::none);
      if (!opening) c.stage(fake);
      char field[90];
      read_text_line(1, field, sizeof field, Recovery::returned);
      read_text_line(1, field, sizeof field, Recovery::returned);
      close_connection(1);
    });
    EXPECT_EQ(result.err, c.err) << c.what;
    EXPECT_EQ(result.exit_status, c.status) << c.what;
  }
}

// A pair of reads gives what two single reads give, long lines and short
// ones alike, and leaves the second file alone once the first has ended.
TEST(Connection, PairOfMarkedReadsIsTwoSingleReads) {
  TempDir dir;
  // "a,b" plus 70 x's plus ",c,d" is 77 bytes: commas at 1, 73 and 75.
  const std::string wide = "a,b" + std::string(70, 'x') + ",c,d";  // commas at 1, 73, 75
  dir.write("a.p01", wide + "\r\n" + wide + "\r\nshort,1\r\n" + wide + "\r\n");
  dir.write("b.p02", wide + "\n,two\n" + wide + "\n" + wide + "\nlast\n");
  ASSERT_EQ(open_connection(1, dir.file("a.p01"), OpenStatus::old, Recovery::returned), 0);
  ASSERT_EQ(open_connection(2, dir.file("b.p02"), OpenStatus::old, Recovery::returned), 0);
  char first[kPaddedFieldRoom];
  char second[kPaddedFieldRoom];
  ByteMarks first_marks;
  ByteMarks second_marks;
  auto text = [](const char* field) {
    const std::string line(field, 90);
    return line.substr(0, line.find_last_not_of(' ') + 1);
  };
  struct Pair {
    PairRead read;
    std::string first;
    std::string second;
  };
  const Pair pairs[] = {
      {PairRead::both, wide, wide},                            // both of the usual length
      {PairRead::both_other_length, wide, ",two"},             // the second short
      {PairRead::both_other_length, "short,1", wide},          // the first short
      {PairRead::both, wide, wide},                            // the first file's last line
      {PairRead::first_ended, "", ""},                         // the second file not read
  };
  for (const Pair& pair : pairs) {
    // The first connection marks only 64 bytes and the second marks 90. This is why the first
    // pair's high mark word is expected to stay 0.
    const PairRead read = read_marked_lines({*connection_slot(1), 1, first, 90, ',', 64, &first_marks},
                                           {*connection_slot(2), 2, second, 90, ',', 90, &second_marks},
                                           Recovery::returned);
    ASSERT_EQ(read, pair.read) << pair.first;
    if (read != PairRead::both && read != PairRead::both_other_length) break;
    EXPECT_EQ(text(first), pair.first);
    EXPECT_EQ(text(second), pair.second);
    const ByteMarks first_expected = kernels::chosen::mark_bytes(first, 64, ',');
    const ByteMarks second_expected = kernels::chosen::mark_bytes(second, 90, ',');
    EXPECT_EQ(first_marks.low, first_expected.low) << pair.first;
    EXPECT_EQ(first_marks.high, 0u) << pair.first;
    EXPECT_EQ(second_marks.low, second_expected.low) << pair.second;
    EXPECT_EQ(second_marks.high, second_expected.high) << pair.second;
  }
  // The fifth pair stopped when the first file ended, so the second file's fifth line is still
  // unread.
  EXPECT_EQ(next_line(2), "last");
  // Now the second file ends first.
  close_connection(1);
  close_connection(2);
  ASSERT_EQ(open_connection(1, dir.file("b.p02"), OpenStatus::old, Recovery::returned), 0);
  ASSERT_EQ(open_connection(2, dir.file("a.p01"), OpenStatus::old, Recovery::returned), 0);
  // a.p01 has four lines, so all of the second connection's lines are used up. The pair read then
  // finds the second file ended while the first still gives a line.
  for (int k = 0; k < 4; ++k) next_line(2);
  EXPECT_EQ(read_marked_lines({*connection_slot(1), 1, first, 90, ',', 64, &first_marks},
                              {*connection_slot(2), 2, second, 90, ',', 90, &second_marks}, Recovery::returned),
            PairRead::second_ended);
  EXPECT_EQ(text(first), wide);
  close_connection(1);
  close_connection(2);
}

// A closed connection read through its slot is a read error, however many
// bytes it held when it was closed.
TEST(Connection, MarkedReadOfAClosedConnectionEndsTheRun) {
  TempDir dir;
  const std::string line(80, 'x');
  dir.write("f.p01", line + "\r\n" + line + "\r\n" + line + "\r\n");
  RunResult result = run_in_child([&] {
    open_connection(1, dir.file("f.p01"), OpenStatus::old, Recovery::none);
    // The slot stays this number's even after close_connection, so the pointer can still be used
    // for the read after the close.
    Connection& slot = *connection_slot(1);
    char field[kPaddedFieldRoom];
    ByteMarks marks;
    if (read_marked_line(slot, 1, field, 90, ',', 90, &marks, Recovery::returned) != ReadResult::line)
      end_process_now({Ending::condition, 1});
    close_connection(1);
    // release empties the line buffer and marks the connection not connected. read_with checks
    // that under the guard and ends the run with condition 39, even though the file had lines
    // left.
    read_marked_line(slot, 1, field, 90, ',', 90, &marks, Recovery::returned);
    end_process_now({Ending::condition, 2});
  });
  EXPECT_EQ(result.err, "kestrel: severe (39): error during read, unit 1, file " + dir.file("f.p01") + "\r\n");
  EXPECT_EQ(result.exit_status, 39);
}

TEST(Connection, EndOfFileWithoutRecoveryEndsTheRun) {
  TempDir dir;
  dir.write("empty.p02", "");
  RunResult result = run_in_child([&] {
    open_connection(2, dir.file("empty.p02"), OpenStatus::old, Recovery::none);
    char field[90];
    // The file is empty and no recovery is asked for, so line_failed ends the run with condition
    // 24.
    read_text_line(2, field, sizeof field, Recovery::none);
  });
  EXPECT_EQ(result.err, "kestrel: severe (24): end-of-file during read, unit 2, file " + dir.file("empty.p02") + "\r\n");
  EXPECT_EQ(result.exit_status, 24);
}

}  // namespace
}  // namespace corvane
