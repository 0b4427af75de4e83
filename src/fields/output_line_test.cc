/*
 * Checks that day lines compose into fixed columns, that a field too wide for its width or past
 * the line's capacity turns to asterisks, and that ended lines reach a real file on connection 3.
 * compose and write_line give the usual order of calls: fields, each followed by one blank, then
 * one end_line. The file tests run under a pass-through TestHost that counts writes and cuts. The
 * failure tests run in a forked child because a refused write ends the process; they check the
 * error text, the exit status and the bytes left in the file.
 */
#include "fields/output_line.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "test_host.h"
#include "files/connection.h"
#include "files/diagnostics.h"
#include "files/run_end.h"
#include "run_corvane.h"
#include "temp_dir.h"

namespace corvane {
namespace {

using testing::run_in_child;
using testing::RunResult;
using testing::TempDir;

// The five values of one day line, in the order compose puts them.
struct DayValues {
  double primary_time, secondary_time, secondary_field2, primary_field9, primary_field8;
};

// The calling order of a day line, left open before end_line.
void compose(OutputLine& line, const DayValues& v) {
  // Two ten-wide fields with six decimals, then three six-wide fields with one, each followed by
  // one blank: 10+1+10+1+3×(6+1) = 43 positions, of which the text reaches 42.
  line.put_fixed(v.primary_time, 10, 6);
  line.skip_positions(1);
  line.put_fixed(v.secondary_time, 10, 6);
  line.skip_positions(1);
  for (double value : {v.secondary_field2, v.primary_field9, v.primary_field8}) {
    line.put_fixed(value, 6, 1);
    line.skip_positions(1);
  }
}

// Only end_line hands the line on; compose alone writes nothing to the connection.
void write_line(int connection, const DayValues& v) {
  OutputLine line = begin_line(connection);
  compose(line, v);
  line.end_line();
}

// Builds the file contents expected for these lines, each ended by CR LF as end_line ends it.
std::string lines_of(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + "\r\n";
  return all;
}

TEST(OutputLine, DayLineLayout) {
  struct Case {
    DayValues values;
    const char* text;
  };
  // Blanks fall at columns 10, 21, 28 and 35. A value too wide for its field fills it with
  // asterisks: 12345.6 needs seven positions for a six-wide field, and 9999.95 is expected as
  // asterisks too, since it becomes 10000.0 at one decimal.
  const Case cases[] = {
      {{123.456789, 123.4568, 12.3, -0.04, 0.25}, "123.456789 123.456800   12.3    0.0    0.2"},
      {{5.041666666666667, 5.041678240740741, -3.5, 1015.2, 0.0}, "  5.041667   5.041678   -3.5 1015.2    0.0"},
      {{123.456789, 123.4568, 12345.6, -0.04, 0.25}, "123.456789 123.456800 ******    0.0    0.2"},
      {{123.316115104, 123.31612, 12.5, -3.2, 7.0}, "123.316115 123.316120   12.5   -3.2    7.0"},
      {{1000.0, -100.0, -1000.0, 10000.0, 9999.95}, "********** ********** ****** ****** ******"},
  };
  for (const Case& c : cases) {
    OutputLine line = begin_line(3);
    compose(line, c.values);
    std::string text(line.text());
    EXPECT_EQ(text, c.text);
    ASSERT_EQ(text.size(), 42u);  // the final blank position is not part of the line
    // The last skip moved the write position to 43 while the extent stayed at 42.
    EXPECT_EQ(line.write_position(), 43);
    for (std::size_t column : {10u, 21u, 28u, 35u}) EXPECT_EQ(text[column], ' ') << column;
  }
}

TEST(OutputLine, BlankPositionsMoveOnlyTheWritePosition) {
  OutputLine line = begin_line(3);
  EXPECT_EQ(line.text(), "");
  // The four blanks go into the buffer, but the extent stays 0, so the text is still empty.
  line.skip_positions(4);
  EXPECT_EQ(line.text(), "");
  EXPECT_EQ(line.write_position(), 4);
  // The field covers columns 4 to 7, so the extent becomes 8 and the skipped columns 0 to 3 show
  // as blanks.
  line.put_fixed(1.5, 4, 1);
  line.skip_positions(3);
  EXPECT_EQ(line.text(), "     1.5");
  line.skip_positions(-2);  // never moves back
  // The write position is 11, so the field covers columns 11 to 15 and the three skipped columns
  // show between the fields; with no decimals the text ends at the point.
  line.put_fixed(-2.0, 5, 0);
  EXPECT_EQ(line.text(), "     1.5     -2.");
}

TEST(OutputLine, FieldPastTheLineCapacityIsAsterisksUpToItsEnd) {
  OutputLine line = begin_line(3);
  // This leaves room for 3 positions: the six-wide field gets three asterisks, and the write
  // position and extent both reach 128.
  line.skip_positions(OutputLine::kCapacity - 3);
  line.put_fixed(1.0, 6, 1);
  EXPECT_EQ(line.text(), std::string(OutputLine::kCapacity - 3, ' ') + "***");
  // The skip is clipped to 0 at the end of the line, and the next field has no room, so nothing is
  // added.
  line.skip_positions(1000);
  line.put_fixed(1.0, 6, 1);
  EXPECT_EQ(line.text().size(), static_cast<std::size_t>(OutputLine::kCapacity));
}

// A day file on connection 3 that the test closes whatever happens.
class OutputLineDayFile : public ::testing::Test {
 protected:
  void TearDown() override { close_connection(3); }
  // A failed open fails the test here, before any line is written.
  void open() { ASSERT_EQ(open_connection(3, name, OpenStatus::unknown, Recovery::none), 0); }

  TempDir dir;
  std::string name = dir.file("ship24001.dat");
};

TEST_F(OutputLineDayFile, EachLineReachesTheFileInOneWriteWithItsTerminator) {
  TestHost fake(TestHost::pass_through);
  ScopedHost scoped(&fake);
  open();
  write_line(3, {123.456789, 123.4568, 12.3, -0.04, 0.25});
  write_line(3, {5.041666666666667, 5.041678240740741, -3.5, 1015.2, 0.0});
  EXPECT_EQ(fake.writes, 2);
  // Each day line is 42 columns plus CR LF, and both are in the file while it is still open.
  EXPECT_EQ(dir.read("ship24001.dat").size(), 88u);  // 44 bytes a line, on disk before the close
  OutputLine finished = begin_line(3);
  finished.put_fixed(1.0, 10, 6);
  finished.end_line();
  finished.end_line();  // a finished line is gone: nothing more is written
  // This field lands only in the buffer: the count stays at 3, and the file ends with the short
  // line.
  finished.put_fixed(2.0, 10, 6);
  EXPECT_EQ(fake.writes, 3);
  close_connection(3);
  EXPECT_EQ(dir.read("ship24001.dat"), lines_of({"123.456789 123.456800   12.3    0.0    0.2",
                                                 "  5.041667   5.041678   -3.5 1015.2    0.0", "  1.000000"}));
}

TEST_F(OutputLineDayFile, FirstLineCutsAwayTheOldContent) {
  std::string old;
  // The old content is far longer than the new lines, so any byte not cut away would show past
  // them.
  for (int i = 0; i < 500; ++i) old += "old line " + std::to_string(i) + " of an earlier run, longer than a day line\r\n";
  dir.write("ship24001.dat", old);
  TestHost fake(TestHost::pass_through);
  ScopedHost scoped(&fake);
  open();
  std::vector<std::string> expected;
  for (int i = 0; i < 20; ++i) {
    write_line(3, {1.0 + i / 1440.0, 1.0 + i / 1440.0, i * 1.5, -i * 0.5, 0.0});
    // An identical line that is never ended gives the expected text without a write.
    OutputLine copy = begin_line(3);
    compose(copy, {1.0 + i / 1440.0, 1.0 + i / 1440.0, i * 1.5, -i * 0.5, 0.0});
    expected.emplace_back(copy.text());
  }
  close_connection(3);
  // Only the first write cuts the file; the later lines follow it.
  EXPECT_EQ(fake.cuts, 1);
  EXPECT_EQ(dir.read("ship24001.dat"), lines_of(expected));
}

TEST_F(OutputLineDayFile, FileWithoutNewLinesKeepsEveryByte) {
  // With no line written there is no cut, so the old bytes stay as they are, mixed line ends
  // included.
  std::string old = "keep\r\nthese bytes\nno terminator";
  dir.write("ship24001.dat", old);
  open();
  close_connection(3);
  EXPECT_EQ(dir.read("ship24001.dat"), old);
}

TEST_F(OutputLineDayFile, ReadOnlyFileWithoutLinesPasses) {
  dir.write("ship24001.dat", "old\r\n");
  TestHost fake(TestHost::pass_through);
  fake.open_read_only = true;  // refused read-write, then opened read-only
  ScopedHost scoped(&fake);
  open();
  close_connection(3);
  // Nothing is written, so nothing is refused and the run goes on.
  EXPECT_EQ(fake.writes, 0);
  EXPECT_EQ(dir.read("ship24001.dat"), "old\r\n");
}

// POSIX only: the failures run in a forked child, and their host lines are
// the C library's texts.
#if !defined(_WIN32)
// Failures of the write end the run; the lines written before them stay.
TEST_F(OutputLineDayFile, RefusedWritesEndTheRun) {
  // The day line of the values written below, with its terminator.
  const std::string line = "123.456789 123.456800   12.3    0.0    0.2\r\n";
  const std::string tail = ", unit 3, file " + name + "\r\n";
  const std::string old = "old content of an earlier run, longer than one day line\r\n";
  struct Case {
    const char* what;
    std::function<void(TestHost&)> stage;  // before the open
    std::function<void(TestHost&)> fail;   // before the third line
    std::string err;
    int status;
    std::string file;  // what the day file holds afterwards
  };
  // Read-only: the first write is refused with 47 before any cut, so the old content stays. Full
  // disk: the third write fails with 38 after the cut, and the two lines before it remain. Failed
  // cut: the first line has overwritten the start of the old content, and the rest of it stays.
  const Case cases[] = {
      {"read-only", [](TestHost& f) { f.open_read_only = true; }, [](TestHost&) {},
       "kestrel: severe (47): write to READONLY file" + tail, 47, old},
      {"full disk", [](TestHost&) {}, [](TestHost& f) { f.fail_write = kHostNoSpace; },
       "kestrel: No space left on device\r\nkestrel: severe (38): error during write" + tail, 38, line + line},
      {"cut", [](TestHost& f) { f.fail_cut = kHostIoError; }, [](TestHost&) {},
       "kestrel: Input/output error\r\nkestrel: severe (38): error during write" + tail, 38, line + old.substr(line.size())},
  };
  for (const Case& c : cases) {
    dir.write("ship24001.dat", old);
    // This runs in a child because a refused write ends the process with the condition number as
    // its exit status.
    RunResult result = run_in_child([&] {
      TestHost fake(TestHost::pass_through);
      c.stage(fake);
      ScopedHost scoped(&fake);
      open_connection(3, name, OpenStatus::unknown, Recovery::none);
      for (int i = 0; i < 3; ++i) {
        // The staged failure takes effect only on the third line.
        if (i == 2) c.fail(fake);
        write_line(3, {123.456789, 123.4568, 12.3, -0.04, 0.25});
      }
      close_connection(3);
      // A status of 0, unlike every case's expected status.
      end_process_now({Ending::normal, 0});
    });
    // The error text is the C library's host line, when there is one, followed by the severe line
    // that names the unit and file.
    EXPECT_EQ(result.err, c.err) << c.what;
    EXPECT_EQ(result.exit_status, c.status) << c.what;
    EXPECT_EQ(dir.read("ship24001.dat"), c.file) << c.what;
  }
}
#endif

}  // namespace
}  // namespace corvane
