#include "files/posix_host.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "files/condition.h"
#include "run_corvane.h"
#include "temp_dir.h"

namespace corvane {
namespace {

using testing::RunResult;
using testing::run_in_child;
using testing::TempDir;

// The system open as staged by a test: the refusals to give, in turn, then
// the real open.
int refusals[2];
int opens = 0;
int staged_open(const char* path, int flags) {
  ++opens;
  if (opens <= 2 && refusals[opens - 1] != 0) return -refusals[opens - 1];
  int fd = ::open(path, flags, 0666);
  return fd < 0 ? -errno : fd;
}

OpenAnswer open_refused(const char* name, int first, int second = 0) {
  refusals[0] = first;
  refusals[1] = second;
  opens = 0;
  return posix::open_file(name, OpenStatus::old, OpenIntent::use, staged_open);
}

TEST(PosixHost, RefusalsMapOntoConditions) {
  struct Case {
    int error;
    int condition;
    bool shown;  // the host line comes before the diagnostic
  };
  const Case cases[] = {{ENOENT, kFileNotFound, false},  {ENOTDIR, kFileNotFound, false},
                        {EMFILE, kOpenFailure, false},   {ENFILE, kOpenFailure, false},
                        {EISDIR, kPermissionDenied, false}, {ENODEV, kNoSuchDevice, false},
                        {ENXIO, kNoSuchDevice, false},   {ENAMETOOLONG, kBadFileName, false},
                        {ELOOP, kBadFileName, false},    {EIO, kOpenFailure, true},
                        {EBUSY, kOpenFailure, true}};
  for (const Case& c : cases) {
    OpenAnswer answer = open_refused("/nonexistent/f.p01", c.error);
    EXPECT_EQ(answer.condition, c.condition) << c.error;
    EXPECT_EQ(answer.host_error, c.shown ? static_cast<std::uint32_t>(c.error) : 0u) << c.error;
    EXPECT_EQ(opens, 1) << c.error;
  }
}

// Writing refused for lack of permission: asked once more for reading alone.
TEST(PosixHost, RefusedWriteAccessFallsBackToReadOnly) {
  TempDir dir;
  dir.write("ro.p01", "first\n");
  const std::string name = dir.file("ro.p01");
  for (int error : {EACCES, EPERM, EROFS}) {
    OpenAnswer answer = open_refused(name.c_str(), error);
    EXPECT_EQ(answer.condition, 0) << error;
    EXPECT_TRUE(answer.read_only) << error;
    EXPECT_TRUE(answer.on_disk) << error;
    EXPECT_EQ(opens, 2) << error;
    ::close(static_cast<int>(answer.handle.value));
    // Refused for reading too.
    answer = open_refused(name.c_str(), error, error);
    EXPECT_EQ(answer.condition, kPermissionDenied) << error;
  }
}

TEST(PosixHost, InspectionOpenNeitherCreatesNorHolds) {
  refusals[0] = refusals[1] = 0;
  TempDir dir;
  dir.write("a.dat", "x\r\n");
  OpenAnswer answer = posix::open_file(dir.file("new.dat").c_str(), OpenStatus::unknown, OpenIntent::inspect,
                                       staged_open);
  EXPECT_EQ(answer.condition, kFileNotFound);
  EXPECT_FALSE(dir.exists("new.dat"));
  answer = posix::open_file(dir.file("a.dat").c_str(), OpenStatus::unknown, OpenIntent::inspect, staged_open);
  ASSERT_EQ(answer.condition, 0);
  EXPECT_TRUE(answer.read_only);
  EXPECT_TRUE(answer.on_disk);
  // Held by no lock: a `use` open beside it goes through.
  OpenAnswer use = posix::open_file(dir.file("a.dat").c_str(), OpenStatus::unknown, OpenIntent::use, staged_open);
  ASSERT_EQ(use.condition, 0);
  // Now held: an inspection answers what a `use` open would.
  OpenAnswer second = posix::open_file(dir.file("a.dat").c_str(), OpenStatus::old, OpenIntent::inspect, staged_open);
  EXPECT_EQ(second.condition, kOpenFailure);
  EXPECT_EQ(second.host_error, static_cast<std::uint32_t>(EAGAIN));
  ::close(static_cast<int>(use.handle.value));
  ::close(static_cast<int>(answer.handle.value));
  EXPECT_EQ(dir.read("a.dat"), "x\r\n");
  // A directory, which reading alone would open, answers as a `use` open does.
  for (OpenIntent intent : {OpenIntent::use, OpenIntent::inspect})
    EXPECT_EQ(posix::open_file(dir.path().c_str(), OpenStatus::old, intent, staged_open).condition, kPermissionDenied);
}

// What the system answers to the writes after the first, in turn: a count
// of bytes to take (through the real write), or a negative errno.
std::vector<long> answers;
std::size_t answered = 0;
long staged_write(int fd, const char* from, std::size_t count) {
  long answer = answered < answers.size() ? answers[answered++] : -ENOSPC;
  if (answer <= 0) return answer;
  return ::write(fd, from, std::min(count, static_cast<std::size_t>(answer)));
}

// A line taken in part is continued until it is whole; a refusal takes the
// part taken back and answers its code.
TEST(PosixHost, LineTakenInPartIsContinuedOrTakenBack) {
  const std::string line = std::string(42, 'n') + "\r\n";
  const std::string before = "earlier line\r\n";
  struct Case {
    const char* what;
    std::vector<long> answers;  // after a first write that took 10 bytes
    std::uint32_t result;
    std::string file;
  };
  const Case cases[] = {
      {"rest taken", {100}, 0, before + line},
      {"rest in two parts", {5, 100}, 0, before + line},
      {"interrupted, then taken", {-EINTR, 100}, 0, before + line},
      {"refused", {-ENOSPC}, ENOSPC, before},
      {"part, then refused", {20, -EFBIG}, EFBIG, before},
      {"nothing taken, no reason", {0}, EIO, before},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("d.dat", before);
    int fd = ::open(dir.file("d.dat").c_str(), O_RDWR | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, line.data(), 10), 10);
    answers = c.answers;
    answered = 0;
    EXPECT_EQ(posix::finish_line(fd, line.data(), line.size(), 10, staged_write), c.result) << c.what;
    ::close(fd);
    EXPECT_EQ(dir.read("d.dat"), c.file) << c.what;
  }
}

// On the real system: a line that crosses the file-size limit.
TEST(PosixHost, LineCrossingTheFileSizeLimitIsTakenBack) {
  TempDir dir;
  const std::string line = std::string(42, 'n') + "\r\n";
  refusals[0] = refusals[1] = 0;
  RunResult result = run_in_child([&] {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    OpenAnswer day = posix::open_file(dir.file("d.dat").c_str(), OpenStatus::unknown, OpenIntent::use, staged_open);
    int status = day.condition;
    for (int k = 0; k < 2; ++k)
      if (host().write_line(day.handle, line.data(), line.size()) != 0) status = 100;
    if (host().write_line(day.handle, line.data(), line.size()) != EFBIG) status = 101;
    testing::end_child(status);
  });
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(dir.read("d.dat"), line + line);
}

}  // namespace
}  // namespace corvane
