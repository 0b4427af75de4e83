// Whole runs of corvane.exe as a Windows parent sees them: the 32-bit exit
// statuses, the system's texts for its codes, and a control-C event.
#include <gtest/gtest.h>
#include <windows.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "run_corvane.h"
#include "temp_dir.h"
#include "win32_wine.h"

namespace corvane {
namespace {

using testing::RunResult;
using testing::severe;
using testing::TempDir;

namespace fs = std::filesystem;

const fs::path examples = fs::path(CORVANE_SOURCE_DIR) / "examples";

// The name a run in `directory` resolves `name` to.
std::string resolved(const std::string& directory, const std::string& name) {
  char full[MAX_PATH + 1];
  const DWORD length = GetFullPathNameA((directory + "\\" + name).c_str(), sizeof full, full, nullptr);
  return std::string(full, length);
}

std::string host_line(DWORD code, const char* wine_text) {
  char text[512];
  if (testing::under_wine()) return std::string("kestrel: ") + wine_text + "\r\n";
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
  return "kestrel: " + std::string(text, length);
}

TEST(Win32Run, MissingSettingsFileEndsWithTheWholeConditionValue) {
  TempDir dir;
  RunResult result = testing::run_corvane(dir.path());
  EXPECT_EQ(result.err, severe(24, "end-of-file during read, unit 1, file " + resolved(dir.path(), "ship.inp")));
  EXPECT_EQ(result.exit_code, 3221225496u);
  ASSERT_TRUE(dir.exists("ship.inp"));
  EXPECT_EQ(dir.read("ship.inp"), "");
}

TEST(Win32Run, DayFileHeldForWritingByAnotherProcessShowsTheSharingViolation) {
  TempDir dir;
  fs::copy(examples / "cruise", dir.path(), fs::copy_options::recursive);
  dir.write("ship24200.dat", "");
  const std::string day = resolved(dir.path(), "ship24200.dat");
  HANDLE held = CreateFileA(day.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  RunResult result = testing::run_corvane(dir.path());
  CloseHandle(held);
  EXPECT_EQ(result.err, host_line(ERROR_SHARING_VIOLATION, "Sharing violation.") +
                            severe(30, "open failure, unit 3, file " + day));
  EXPECT_EQ(result.exit_code, 0xC000001Eu);
}

// The build puts the example cruise into CORVANE_FULL_DISK_DIR with its
// second day file a link to /dev/full, whose writes wine refuses with the
// full-disk code.
TEST(Win32RunDevFull, FullDiskOnTheSecondDayKeepsTheFirstWhole) {
  const std::string dir = CORVANE_FULL_DISK_DIR;
  if (dir.empty()) GTEST_SKIP() << "only a build under wine makes the full disk";
  RunResult result = testing::run_corvane(dir);
  EXPECT_EQ(result.err, host_line(ERROR_DISK_FULL, "Disk full.") +
                            severe(38, "error during write, unit 3, file " + resolved(dir, "ship24201.dat")));
  EXPECT_EQ(result.exit_code, 0xC0000026u);
  EXPECT_EQ(testing::read_file(dir + "/ship24200.dat"),
            testing::read_file((examples / "expected" / "ship24200.dat").string()));
}

// The primary hourly file of the first hour is a named pipe the test never
// writes to, so the run waits in its header read until the event comes.
TEST(Win32Run, ControlCEndsWithTheEventLineAndControlCExit) {
  TempDir dir;
  const std::string pipe_prefix = "\\\\.\\pipe\\corvane-test-" + std::to_string(GetCurrentProcessId()) + "-p";
  dir.write("ship.inp", pipe_prefix + "\r\ns\r\n1 1\r\n24\r\n");
  dir.write("s2400100.p02", "HDG   24 00:00\r\n0038791,270.2,T\r\n");
  HANDLE pipe = CreateNamedPipeA((pipe_prefix + "2400100.p01").c_str(), PIPE_ACCESS_DUPLEX,
                                 PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_NOWAIT, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  testing::RunOptions options;
  options.send_signal = SIGINT;
  options.signal_when = [&] { return !ConnectNamedPipe(pipe, nullptr) && GetLastError() == ERROR_PIPE_CONNECTED; };
  RunResult result = testing::run_corvane(dir.path(), options);
  CloseHandle(pipe);
  EXPECT_EQ(result.err, "kestrel: error (200): program aborting due to control-C event\r\n");
  EXPECT_EQ(result.exit_code, 0xC000013Au);
  EXPECT_TRUE(dir.exists("ship24001.dat"));
}

}  // namespace
}  // namespace corvane
