// Pairing: in this process on files in memory, and end to end with the real
// binary on small hourly files.
#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "combine/hour.h"
#include "combine/time_stamp.h"
#include "files/connection.h"
#include "files/run_end.h"
#include "run_corvane.h"
#include "temp_dir.h"
#include "test_host.h"

namespace corvane {
namespace {

using testing::run_corvane;
using testing::RunOptions;
using testing::RunResult;
using testing::TempDir;

// A run directory with prefixes "p" and "s", year 4 and one day (123 unless told).
class Cruise {
 public:
  explicit Cruise(int first_day = 123, int last_day = 123) {
    dir_.write("ship.inp", "p\ns\n" + std::to_string(first_day) + " " + std::to_string(last_day) + "\n4\n");
  }
  std::string name(int day, int hour, const char* stream) const {
    char text[64];
    std::snprintf(text, sizeof text, "%s04%03d%02d.p0%s", stream[0] == 'p' ? "p" : "s", day, hour,
                  stream[0] == 'p' ? "1" : "2");
    return text;
  }
  void hour(int day, int hour, const char* stream, const std::vector<std::string>& lines) const {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    dir_.write(name(day, hour, stream), bytes);
  }
  RunResult run(const RunOptions& options = {}) const { return run_corvane(dir_.path(), options); }
  std::string day_file(int day = 123) const {
    char text[32];
    std::snprintf(text, sizeof text, "ship04%03d.dat", day);
    return dir_.read(text);
  }
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
};

std::vector<std::string> lines_of(const std::string& day_file) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < day_file.size()) {
    std::size_t end = day_file.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(day_file.substr(start) + "<no CR LF>");
      break;
    }
    lines.push_back(day_file.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

const std::string kHeader0730 = "HDR      07 30";
const std::string kHeader0000 = "HDR      00 00";

// A primary record with fields 8 and 9, and a secondary one with field 2.
std::string primary(int minute, int millis, const std::string& f8, const std::string& f9) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d%05d", minute, millis);
  return std::string(text) + ",a,b,c,d,e,f," + f8 + "," + f9 + ",rest";
}
std::string secondary(int minute, int millis, const std::string& f2) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d%05d", minute, millis);
  return std::string(text) + "," + f2 + ",T";
}

TEST(TimeStamp, IsTheFormulaOneOperationAtATime) {
  EXPECT_EQ(time_stamp(123, 7, 30, 5, 12345), 123.31611510416667);
  EXPECT_EQ(time_stamp(1, 0, 0, 0, 0), 1.0);
  // Nothing wraps: 99 minutes past 23:59 goes past the next day.
  EXPECT_EQ(time_stamp(5, 23, 59, 99, 99999), ((5.0 + 23.0 / 24) + 158.0 / 1440) + 99999.0 / 86400000);
}

TEST(Pairing, WritesOneDayLinePerRecordPair) {
  Cruise cruise;
  cruise.hour(123, 7, "p", {kHeader0730, primary(5, 12345, "12.5", "-3.2"), primary(6, 0, "125", "")});
  cruise.hour(123, 7, "s", {kHeader0000, secondary(0, 30, "7.0"), secondary(59, 59999, "12345.6")});
  cruise.hour(1, 0, "p", {});
  RunResult result = cruise.run();
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(cruise.day_file(),
            "123.316115 123.000000    7.0   -3.2   12.5\r\n"
            "123.316667 123.041667 ******    0.0   12.5\r\n");
}

TEST(Pairing, DayOneAtMidnightIsOnePointZero) {
  Cruise cruise(1, 1);
  cruise.hour(1, 0, "p", {kHeader0000, primary(0, 0, "", "")});
  cruise.hour(1, 0, "s", {kHeader0000, secondary(0, 0, "")});
  RunResult result = cruise.run();
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(cruise.day_file(1), "  1.000000   1.000000    0.0    0.0    0.0\r\n");
}

// A severe condition, thrown instead of ending the process.
struct Severe {
  int condition;
};

// One hour of day 123 combined in this process, on files in memory: the day
// file's bytes, and how the hour ended in `result`.
std::string combine_in_memory(const std::vector<std::string>& p, const std::vector<std::string>& s,
                              HourResult* result) {
  auto bytes = [](const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
  };
  TestHost memory;
  memory.add("p.p01", bytes(p));
  memory.add("s.p02", bytes(s));
  ScopedHost scoped(&memory);
  set_fatal_hook([](int condition) { throw Severe{condition}; });
  int condition = 0;
  try {
    open_connection(kDayConnection, "ship04123.dat", OpenStatus::unknown, Recovery::none);
    open_connection(kPrimaryConnection, "p.p01", OpenStatus::old, Recovery::none);
    open_connection(kSecondaryConnection, "s.p02", OpenStatus::old, Recovery::none);
    PairingState state = {};
    *result = process_hour(state, 123, nullptr);
  } catch (const Severe& severe) {
    condition = severe.condition;
  }
  set_fatal_hook(nullptr);
  for (int number : {kPrimaryConnection, kSecondaryConnection, kDayConnection}) close_connection(number);
  EXPECT_EQ(condition, 0);
  return memory.bytes_of("ship04123.dat");
}

TEST(Pairing, TheShorterFileEndsTheHour) {
  struct Case {
    int primaries, secondaries, lines;
    HourEnd end;
  };
  const Case cases[] = {{10, 7, 7, HourEnd::secondary_end}, {7, 10, 7, HourEnd::primary_end},
                        {0, 3, 0, HourEnd::primary_end},    {3, 0, 0, HourEnd::secondary_end},
                        {0, 0, 0, HourEnd::primary_end},    {5000, 5000, 4000, HourEnd::pair_limit}};
  for (const Case& c : cases) {
    std::vector<std::string> p = {kHeader0000}, s = {kHeader0000};
    for (int k = 0; k < c.primaries; ++k) p.push_back(primary(k % 60, k, std::to_string(k % 1000), "1"));
    for (int k = 0; k < c.secondaries; ++k) s.push_back(secondary(k % 60, k, "2"));
    // A broken record behind what the hour reads is never read: behind the
    // first record past the pairs in the longer file, behind the pair limit in both.
    if (c.primaries > c.lines + 1 || c.primaries > 4000) p.push_back("xx");
    if (c.secondaries > c.lines) s.push_back("xx");
    HourResult result = {};
    auto lines = lines_of(combine_in_memory(p, s, &result));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.lines)) << c.primaries << "/" << c.secondaries;
    EXPECT_EQ(result.ended_by, c.end) << c.primaries << "/" << c.secondaries;
    EXPECT_EQ(result.pairs, c.lines) << c.primaries << "/" << c.secondaries;
    if (c.lines > 0) {
      // The last line pairs the last records read: its field 8 is record n's.
      char expected[16];
      std::snprintf(expected, sizeof expected, "%6.1f", ((c.lines - 1) % 1000) / 10.0);
      EXPECT_EQ(lines.back().substr(36), expected) << c.primaries << "/" << c.secondaries;
    }
  }
}

// Lines of every length in one hour, in runs that make the pair loop change
// its way several times (short lines, lines of the usual length of 63 to 95
// bytes, long ones up to 9000 bytes, both kinds in one pair, runs of 63, 64
// and 65 pairs of usual lines), and many lines across the buffer's end:
// the same day lines and end as the same records without their tails.
TEST(Pairing, LinesOfEveryLengthPairAsTheirShortForms) {
  enum Kind { kShort, kUsual, kLong };
  struct Run {
    Kind primary, secondary;
    int pairs;
  };
  const Run runs[] = {{kUsual, kUsual, 5}, {kLong, kUsual, 3},  {kShort, kShort, 4}, {kUsual, kLong, 2},
                      {kUsual, kUsual, 63}, {kLong, kLong, 2},  {kUsual, kUsual, 64}, {kUsual, kUsual, 3},
                      {kShort, kUsual, 1}, {kUsual, kUsual, 65}, {kLong, kShort, 3},  {kUsual, kUsual, 2}};
  std::mt19937 random(23);
  auto length_of = [&](Kind kind, std::size_t at_least) -> std::size_t {
    const std::size_t longs[] = {96, 97, 127, 128, 129, 4000, 9000};
    if (kind == kShort) return at_least;
    if (kind == kUsual) return 63 + random() % 33;
    return random() % 3 == 0 ? longs[random() % 7] : 96 + random() % 300;
  };
  // The records themselves short; their last field (never read) made longer.
  auto padded = [](std::string line, std::size_t length) {
    if (line.size() < length) line += std::string(length - line.size(), 'X');
    return line;
  };
  std::vector<std::string> p = {kHeader0000}, s = {kHeader0000};
  std::vector<std::string> p_short = p, s_short = s;
  auto add_pair = [&](Kind primary_kind, Kind secondary_kind) {
    const int k = static_cast<int>(p.size());
    char text[96];
    std::snprintf(text, sizeof text, "%02d%05d,5419.0201,N,01008.9950,E,1,11,%.1f,%.2f,M,-24.5,M", k % 60, k * 7,
                  k % 977 / 10.0, k % 3607 / 10.0);
    const std::string primary_line = text;
    std::snprintf(text, sizeof text, "%02d%05d,%.1f,T,+1.30", k % 60, k * 11 % 60000, k % 3599 / 10.0);
    const std::string secondary_line = text;
    p_short.push_back(primary_line);
    s_short.push_back(secondary_line);
    p.push_back(padded(primary_line, length_of(primary_kind, primary_line.size())));
    s.push_back(padded(secondary_line, length_of(secondary_kind, secondary_line.size())));
  };
  for (const Run& run : runs)
    for (int k = 0; k < run.pairs; ++k) add_pair(run.primary, run.secondary);
  for (int k = 0; k < 400; ++k) add_pair(static_cast<Kind>(random() % 3), static_cast<Kind>(random() % 3));
  // Each file ending the hour, and the pair limit.
  for (int ending = 0; ending < 3; ++ending) {
    std::vector<std::string> primaries = p, secondaries = s, short_primaries = p_short, short_secondaries = s_short;
    if (ending == 0) primaries.pop_back(), short_primaries.pop_back();
    if (ending == 1) secondaries.pop_back(), short_secondaries.pop_back();
    if (ending == 2) {
      while (static_cast<int>(primaries.size()) <= kPairLimit + 1) {
        add_pair(static_cast<Kind>(random() % 3), static_cast<Kind>(random() % 3));
        primaries.push_back(p.back()), secondaries.push_back(s.back());
        short_primaries.push_back(p_short.back()), short_secondaries.push_back(s_short.back());
      }
    }
    HourResult result = {};
    HourResult short_result = {};
    const std::string day = combine_in_memory(primaries, secondaries, &result);
    const std::string short_day = combine_in_memory(short_primaries, short_secondaries, &short_result);
    EXPECT_EQ(lines_of(day), lines_of(short_day)) << "ending " << ending;
    const HourEnd ends[] = {HourEnd::primary_end, HourEnd::secondary_end, HourEnd::pair_limit};
    const int pairs = std::min(kPairLimit, static_cast<int>(std::min(primaries.size(), secondaries.size())) - 1);
    EXPECT_EQ(result.ended_by, ends[ending]);
    EXPECT_EQ(short_result.ended_by, ends[ending]);
    EXPECT_EQ(result.pairs, pairs) << "ending " << ending;
    EXPECT_EQ(lines_of(day).size(), static_cast<std::size_t>(pairs)) << "ending " << ending;
  }
}

TEST(Pairing, CommaTableCarriesColumnsAcrossLinesStreamsAndHours) {
  Cruise cruise;
  cruise.hour(123, 0, "p",
              {kHeader0000,
               // Commas at 8 10 12 14 16 18 20 25 30: fields 8 and 9 are '11.0' and '22.0'.
               "0000000,1,2,3,4,5,6,11.0,22.0,x",
               // Exactly 8 commas: field 9 runs from column 25 to the 30 an earlier scan left.
               "0000000,a,b,c,d,e,f,3.5,9876543",
               // Comma 8 at column 45, past the old entry 9 (30): field 9 is empty.
               "0000000,aaaa,bbbb,cccc,dddd,eeee,ffff,1234.5,777",
               // Commas at 8 and 12 for the secondary line of the same pair.
               "0000000,1.5,,,,,,,,"});
  cruise.hour(123, 0, "s",
              {kHeader0000,
               "0000000,5.0,z",
               "0000000,6.0,z",
               "0000000,7.0,z",
               // One comma: field 2 runs up to column 11, from the primary scan's comma 2 at 12.
               "0000000,123456789"});
  // An empty line is a record of its own: no comma, fields from the table as it stands.
  cruise.hour(123, 1, "p", {kHeader0000, "", ""});
  cruise.hour(123, 1, "s",
              {kHeader0000,
               // One comma: field 2 ends before column 12, the comma 2 of the last hour's scan.
               "0000000,4.5678",
               // Comma 1 at column 12, not before entry 2 (12): field 2 is empty.
               "00000000000,5"});
  RunResult result = cruise.run();
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(lines_of(cruise.day_file()),
            (std::vector<std::string>{
                "123.000000 123.000000    5.0   22.0   11.0",
                "123.000000 123.000000    6.0 9876.5    3.5",
                "123.000000 123.000000    7.0    0.0 1234.5",
                "123.000000 123.000000   12.3    0.0    0.0",
                "123.000000 123.000000    4.5    0.0    0.0",
                "123.000000 123.000000    0.0    0.0    0.0",
            }));
}

// Secondary lines of the usual length with commas past column 64: read the
// general way at once, and kept in the table by the usual reading for a later
// pair's fields.
TEST(Pairing, SecondaryCommasPastColumn64CountInEveryReading) {
  Cruise cruise;
  cruise.hour(123, 0, "p",
              {kHeader0000,
               // 9 commas: read the general way.
               "0000000,a,b,c,d,e,f,12.5,3.2,rest" + std::string(40, 'r'),
               // 11 commas: the usual reading.
               "0000000,a,b,c,d,e,f,12.5,3.2,x,y,z" + std::string(40, 'r'),
               // 6 commas: fields 8 and 9 at columns 72 and 74 (one digit, a tenth), between the last
               // secondary's commas 7 to 9.
               "0000000,a,b,c,d,e,f" + std::string(52, ' ') + "4 7"});
  cruise.hour(123, 0, "s",
              {kHeader0000,
               // Commas at columns 68 and 72 only.
               "0000000" + std::string(60, 'x') + ",5.5,z",
               // Commas 7 to 9 at columns 71, 73 and 75.
               "0000000,6.0,a,b,c,d," + std::string(50, 'x') + ",e,f,g",
               "0000000,2.5,z" + std::string(60, 'z')});
  RunResult result = cruise.run();
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(lines_of(cruise.day_file()), (std::vector<std::string>{
                                             "123.000000 123.000000    5.5    3.2   12.5",
                                             "123.000000 123.000000    6.0    3.2   12.5",
                                             "123.000000 123.000000    2.5    0.7    0.4",
                                         }));
}

TEST(Pairing, EmptySecondaryFileEndsTheRunKeepingEarlierHours) {
  Cruise cruise;
  for (int hour = 0; hour < 5; ++hour) {
    cruise.hour(123, hour, "p", {kHeader0000, primary(1, 0, "1", "2")});
    cruise.hour(123, hour, "s", {kHeader0000, secondary(1, 0, "3")});
  }
  cruise.hour(123, 5, "p", {kHeader0000, primary(1, 0, "1", "2")});
  cruise.dir().write(cruise.name(123, 5, "s"), "");
  RunResult result = cruise.run();
  EXPECT_EQ(result.err, "kestrel: severe (24): end-of-file during read, unit 2, file " +
                            cruise.dir().file(cruise.name(123, 5, "s")) + "\r\n");
  EXPECT_EQ(result.exit_status, testing::condition_status(24));
  EXPECT_EQ(lines_of(cruise.day_file()).size(), 5u);
}

TEST(Pairing, BadHeaderHourIsAConversionError) {
  Cruise cruise;
  cruise.hour(123, 0, "p", {"HDR      1x 00", primary(1, 0, "1", "2")});
  cruise.hour(123, 0, "s", {kHeader0000, secondary(1, 0, "3")});
  RunResult result = cruise.run();
  EXPECT_EQ(result.err, "kestrel: severe (64): input conversion error, unit -5, file Internal Formatted Read\r\n");
  EXPECT_EQ(result.exit_status, testing::condition_status(64));
}

TEST(Pairing, MissingStreamSkipsTheHourSilently) {
  Cruise cruise;
  cruise.hour(123, 0, "p", {kHeader0000, primary(1, 0, "1", "2")});
  cruise.hour(123, 1, "s", {kHeader0000, secondary(1, 0, "3")});
  // The time of day comes from the header alone, not from the file name.
  cruise.hour(123, 2, "p", {kHeader0000, primary(2, 0, "1", "2")});
  cruise.hour(123, 2, "s", {kHeader0000, secondary(2, 0, "3")});
  RunResult result = cruise.run();
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(lines_of(cruise.day_file()), std::vector<std::string>{"123.001389 123.001389    0.3    0.2    0.1"});
}

// POSIX only (here and below): record locks, a tab in a file name, another
// user and a link to /dev/full; win32_run_test.cc holds a day file open and
// fills a disk on Windows.
#if !defined(_WIN32)
TEST(Pairing, HourlyFileLockedByAnotherProgramSkipsTheHour) {
  Cruise cruise;
  for (int hour = 0; hour < 2; ++hour) {
    cruise.hour(123, hour, "p", {kHeader0000, primary(hour, 0, "1", "2")});
    cruise.hour(123, hour, "s", {kHeader0000, secondary(hour, 0, "3")});
  }
  int fd = testing::hold_write_lock(cruise.dir().file(cruise.name(123, 0, "s")));
  ASSERT_GE(fd, 0);
  RunResult result = cruise.run();
  close(fd);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(lines_of(cruise.day_file()), std::vector<std::string>{"123.000694 123.000694    0.3    0.2    0.1"});
}

TEST(Pairing, PrefixWithLeadingBlanksNamesTheFileWithoutThem) {
  Cruise cruise;
  cruise.dir().write("ship.inp", "  p\n\ts\n123 123\n4\n");
  cruise.hour(123, 0, "p", {kHeader0000, primary(0, 0, "1", "2")});
  // The tab counts: the secondary name is "\ts0412300.p02".
  cruise.dir().write("\ts0412300.p02", std::string(kHeader0000) + "\n" + secondary(0, 0, "3") + "\n");
  RunResult result = cruise.run();
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(lines_of(cruise.day_file()).size(), 1u);
}
#endif

TEST(Pairing, ExistingDayFileIsCutBehindTheFirstNewLine) {
  Cruise cruise;
  std::string old_lines;
  for (int k = 0; k < 500; ++k) old_lines += "old day line " + std::to_string(k) + "\r\n";
  cruise.dir().write("ship04123.dat", old_lines);
  std::vector<std::string> p = {kHeader0000}, s = {kHeader0000};
  for (int k = 0; k < 20; ++k) {
    p.push_back(primary(k, 0, "1", "2"));
    s.push_back(secondary(k, 0, "3"));
  }
  cruise.hour(123, 0, "p", p);
  cruise.hour(123, 0, "s", s);
  RunResult result = cruise.run();
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(cruise.day_file().size(), 20u * 44u);
  EXPECT_EQ(cruise.day_file().find("old"), std::string::npos);
}

#if !defined(_WIN32)
TEST(Pairing, ReadOnlyDayFileFailsOnlyOnADayWithLines) {
  if (std::string why = testing::unprivileged_run_unavailable(); !why.empty()) GTEST_SKIP() << why;
  Cruise cruise(122, 123);
  cruise.dir().write("ship04122.dat", "");
  cruise.dir().write("ship04123.dat", "");
  chmod(cruise.dir().file("ship04122.dat").c_str(), 0444);
  chmod(cruise.dir().file("ship04123.dat").c_str(), 0444);
  cruise.hour(123, 3, "p", {kHeader0000, primary(1, 0, "1", "2")});
  cruise.hour(123, 3, "s", {kHeader0000, secondary(1, 0, "3")});
  RunOptions unprivileged;
  unprivileged.unprivileged = true;
  RunResult result = cruise.run(unprivileged);
  EXPECT_EQ(result.err, "kestrel: severe (47): write to READONLY file, unit 3, file " +
                            cruise.dir().file("ship04123.dat") + "\r\n");
  EXPECT_EQ(result.exit_status, 47);
}

TEST(PairingDevFull, FullDiskEndsTheRunWithTheHostLine) {
  Cruise cruise;
  ASSERT_EQ(symlink("/dev/full", cruise.dir().file("ship04123.dat").c_str()), 0);
  cruise.hour(123, 0, "p", {kHeader0000, primary(1, 0, "1", "2")});
  cruise.hour(123, 0, "s", {kHeader0000, secondary(1, 0, "3")});
  RunResult result = cruise.run();
  EXPECT_EQ(result.err, "kestrel: No space left on device\r\n"
                        "kestrel: severe (38): error during write, unit 3, file " +
                            cruise.dir().file("ship04123.dat") + "\r\n");
  EXPECT_EQ(result.exit_status, 38);
}
#endif

}  // namespace
}  // namespace corvane
