// The bundled example cruise against its expected day files, which were made
// by an independent reading of the format (examples/reference_day_files.py)
// and checked by hand.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "run_corvane.h"
#include "temp_dir.h"

namespace corvane {
namespace {

using testing::TempDir;

TEST(ExampleCruise, DayFilesMatchTheExpectedOnesByteForByte) {
  TempDir dir;
  const std::filesystem::path examples = std::filesystem::path(CORVANE_SOURCE_DIR) / "examples";
  std::filesystem::copy(examples / "cruise", dir.path(), std::filesystem::copy_options::recursive);
  testing::RunResult result = testing::run_corvane(dir.path());
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
  int compared = 0;
  for (const auto& expected : std::filesystem::directory_iterator(examples / "expected")) {
    const std::string name = expected.path().filename().string();
    ASSERT_TRUE(dir.exists(name)) << name;
    EXPECT_EQ(dir.read(name), testing::read_file(expected.path().string())) << name;
    ++compared;
  }
  EXPECT_EQ(compared, 3);
}

// --help and --version answer with status 0, anything else with a one-line
// usage error and status 2; none of them opens a file: in a copy of the
// example cruise every file stays as it was, and an empty directory stays empty.
TEST(ExampleCruise, ArgumentsAnswerWithoutOpeningAFile) {
  namespace fs = std::filesystem;
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* out;  // a piece of standard output
    const char* err;  // standard error
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: corvane", ""},
      {{"--version"}, 0, "Licence: MIT", ""},
      {{"--bogus"}, 2, "", "corvane: unknown argument '--bogus'; usage: corvane [--help | --version]\n"},
      {{"ship.inp"}, 2, "", "corvane: unknown argument 'ship.inp'; usage: corvane [--help | --version]\n"},
      {{"--help", "--version"}, 2, "", "corvane: too many arguments; usage: corvane [--help | --version]\n"},
  };
  const fs::path cruise = fs::path(CORVANE_SOURCE_DIR) / "examples" / "cruise";
  for (const Case& c : cases) {
    TempDir copy, empty;
    fs::copy(cruise, copy.path(), fs::copy_options::recursive);
    // Day files of an earlier run, which a run would rewrite.
    for (const char* day : {"ship24200.dat", "ship24201.dat", "ship24202.dat"}) copy.write(day, "old\r\n");
    const auto before = fs::last_write_time(copy.file("ship24200.dat"));
    testing::RunOptions options;
    options.arguments = c.arguments;
    for (const TempDir* dir : {&copy, &empty}) {
      testing::RunResult result = testing::run_corvane(dir->path(), options);
      const std::string what = c.arguments[0] + (dir == &copy ? " in the cruise" : " in an empty directory");
      EXPECT_EQ(result.exit_status, c.status) << what;
      EXPECT_NE(result.out.find(c.out), std::string::npos) << what << ": " << result.out;
      if (c.status != 0) {
        EXPECT_EQ(result.out, "") << what;
      }
      // Windows puts CR LF at the line end of text output.
      std::string err = result.err;
      if (err.size() >= 2 && err.compare(err.size() - 2, 2, "\r\n") == 0) err.erase(err.size() - 2, 1);
      EXPECT_EQ(err, c.err) << what;
    }
    EXPECT_TRUE(fs::is_empty(empty.path()));
    for (const char* day : {"ship24200.dat", "ship24201.dat", "ship24202.dat"}) EXPECT_EQ(copy.read(day), "old\r\n");
    EXPECT_EQ(fs::last_write_time(copy.file("ship24200.dat")), before);
    EXPECT_FALSE(copy.exists("ship24203.dat"));
  }
}

// POSIX only: the script runs in a forked child under bash.
#if !defined(_WIN32)
// examples/run.sh on a copy of examples/, as is and with one byte of one
// expected file changed.
TEST(ExampleCruise, ScriptReportsEachDayFileAndEndsNonZeroOnADifference) {
  namespace fs = std::filesystem;
  const fs::path examples = fs::path(CORVANE_SOURCE_DIR) / "examples";
  for (bool change : {false, true}) {
    TempDir dir;
    fs::create_directory(dir.file("tmp"));
    const fs::path copy = dir.file("examples");
    fs::create_directory(copy);
    fs::copy(examples / "cruise", copy / "cruise", fs::copy_options::recursive);
    fs::copy(examples / "expected", copy / "expected", fs::copy_options::recursive);
    fs::copy(examples / "run.sh", copy / "run.sh");
    if (change) {
      std::string day = testing::read_file((copy / "expected" / "ship24201.dat").string());
      day[100] = day[100] == '0' ? '1' : '0';
      testing::write_file((copy / "expected" / "ship24201.dat").string(), day);
    }
    const std::string script = (copy / "run.sh").string();
    const std::string tmp = dir.file("tmp");
    testing::RunResult result = testing::run_in_child([&] {
      setenv("TMPDIR", tmp.c_str(), 1);
      execl("/bin/bash", "bash", script.c_str(), CORVANE_BINARY, static_cast<char*>(nullptr));
      testing::end_child(127);
    });
    const std::string& out = result.out;
    EXPECT_NE(out.find("== ship24200.dat: 454 lines, matches expected/ship24200.dat\n"), std::string::npos) << out;
    EXPECT_NE(out.find("== ship24202.dat: 425 lines, matches expected/ship24202.dat\n"), std::string::npos) << out;
    const bool kept = !fs::is_empty(tmp);
    if (change) {
      EXPECT_EQ(result.exit_status, 1) << out;
      EXPECT_NE(out.find("== ship24201.dat: 420 lines, DIFFERS from expected/ship24201.dat: byte 101, line 3\n"),
                std::string::npos)
          << out;
      EXPECT_NE(out.find("the run is kept in " + tmp + "/corvane-example-"), std::string::npos) << out;
      EXPECT_TRUE(kept);
    } else {
      EXPECT_EQ(result.exit_status, 0) << out;
      EXPECT_NE(out.find("== ship24201.dat: 420 lines, matches expected/ship24201.dat\n"), std::string::npos) << out;
      EXPECT_FALSE(kept) << "the script left its directory behind";
    }
  }
}
#endif

}  // namespace
}  // namespace corvane
