// The audit's host: what it opens, and how a file that cannot be read to its
// end ends for the pass while the fault is kept.
#include "audit/pass/audit_host.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "files/condition.h"
#include "temp_dir.h"

namespace corvane::audit {
namespace {

using testing::TempDir;

// Everything the host gives for `name`, read in blocks of `block` bytes.
std::string read_all(InspectHost& host, const std::string& name, std::size_t block = 8192) {
  const OpenAnswer answer = host.open(name.c_str(), OpenStatus::old, OpenIntent::inspect);
  EXPECT_EQ(answer.condition, 0);
  std::string bytes(block, '\0');
  std::string given;
  std::uint32_t error = 0;
  // Reading stops at the first read that gives 0, which is how the host presents a fault as well
  // as the real end.
  for (long got; (got = host.read(answer.handle, bytes.data(), block, &error)) > 0;)
    given.append(bytes.data(), static_cast<std::size_t>(got));
  return given;
}

TEST(InspectHost, LineTooLongForItsRoomEndsTheFileWithinIt) {
  TempDir dir;
  const std::string lines = "first\nsecond\n";
  // The file holds 13 bytes of short lines, a 5000-byte third line, then "after\n"; with a room of
  // 1000 the third line faults.
  dir.write("long", lines + std::string(5000, 'x') + "\nafter\n");
  for (std::size_t block : {std::size_t{8192}, std::size_t{7}, std::size_t{1000}}) {
    SCOPED_TRACE(block);
    InspectHost host(corvane::host(), nullptr);
    host.line_room = 1000;
    // Of the long line, at most its room is given, and never its end.
    const std::string given = read_all(host, dir.file("long"), block);
    EXPECT_EQ(given.substr(0, lines.size()), lines);
    // Earlier blocks may already have given part of the long line, so up to 1000 of its bytes may
    // appear, but never its line feed.
    EXPECT_LE(given.size(), lines.size() + 1000);
    EXPECT_EQ(given.find('\n', lines.size()), std::string::npos);
    const ReadFault* fault = host.fault(dir.file("long"));
    ASSERT_NE(fault, nullptr);
    EXPECT_EQ(fault->condition, kRecordTooLong);
    // Two line feeds were given before the fault, so the faulting line is 3.
    EXPECT_EQ(fault->line, 3);
    EXPECT_TRUE(host.any_fault());
  }
  InspectHost roomy(corvane::host(), nullptr);
  // Without a room limit everything arrives: 13 + 5001 + 6 = 6020 bytes, with no fault.
  EXPECT_EQ(read_all(roomy, dir.file("long")).size(), lines.size() + 5001 + 6);
  EXPECT_EQ(roomy.fault(dir.file("long")), nullptr);
}

TEST(InspectHost, ReadErrorEndsTheFileWithTheFaultKept) {
  if (access("/proc/self/mem", R_OK) != 0) GTEST_SKIP() << "no /proc/self/mem";
  InspectHost host(corvane::host(), nullptr);
  EXPECT_EQ(read_all(host, "/proc/self/mem"), "");
  const ReadFault* fault = host.fault("/proc/self/mem");
  ASSERT_NE(fault, nullptr);
  EXPECT_EQ(fault->condition, kReadError);
  EXPECT_EQ(fault->line, 1);
  EXPECT_NE(fault->host_error, 0u);
}

TEST(InspectHost, WhatIsNotAFileIsRefusedUnopenedAndNamed) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
  InspectHost host(corvane::host(), nullptr);
  struct Case {
    std::string name;
    int condition;
    FileKind kind;
  };
  const Case cases[] = {{dir.file("fifo"), kNoSuchDevice, FileKind::fifo},
                        {"/dev/null", kNoSuchDevice, FileKind::character_device},
                        {dir.path(), kPermissionDenied, FileKind::regular},
                        {dir.file("absent"), kFileNotFound, FileKind::regular}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(host.open(c.name.c_str(), OpenStatus::old, OpenIntent::inspect).condition, c.condition);
    EXPECT_EQ(host.refused_kind(), c.kind);
  }
}

}  // namespace
}  // namespace corvane::audit
