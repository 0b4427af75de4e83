// The Windows host: its open decisions with staged refusals, and its calls
// on real files.
#include "files/win32_host.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "files/condition.h"
#include "files/host.h"
#include "temp_dir.h"
#include "win32_wine.h"

namespace corvane {
namespace {

using testing::TempDir;
using testing::under_wine;

// A CreateFileA stand-in: refuses with the next staged code, or opens "NUL"
// when the codes run out; records what each call asked for.
struct Staged {
  // The codes the open attempts meet in turn; `next` is the index of the one the following call
  // gives, and open_staged starts both over before each open.
  std::vector<DWORD> refusals;
  std::size_t next = 0;
  // Only the three arguments open_file varies from one attempt to the next are kept; the name and
  // the flags are the same for every call.
  struct Call {
    DWORD access, share, disposition;
  };
  std::vector<Call> calls;
} staged;

// Each call is recorded before it is answered, so refused attempts count too, and calls.size()
// tells whether open_file asked again.
HANDLE WINAPI staged_create(LPCSTR, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD,
                            HANDLE) {
  staged.calls.push_back({access, share, disposition});
  if (staged.next < staged.refusals.size()) {
    SetLastError(staged.refusals[staged.next++]);
    return INVALID_HANDLE_VALUE;
  }
  // A handle to NUL with the access that was asked, so a success yields a real handle that the
  // test must close.
  return CreateFileA("NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

// With the default status, unknown, a `use` open asks OPEN_ALWAYS; old makes it OPEN_EXISTING.
OpenAnswer open_staged(std::vector<DWORD> refusals, OpenStatus status = OpenStatus::unknown) {
  // A fresh Staged, so calls and next from the case before do not carry over.
  staged = Staged{};
  staged.refusals = std::move(refusals);
  return win32::open_file("C:\\any\\name", status, OpenIntent::use, staged_create);
}

TEST(Win32Host, RefusedOpensMapOntoConditions) {
  struct Case {
    DWORD code;
    int condition;
    std::uint32_t shown;
  };
  // Codes named in open_condition's switch keep their host code out (0), while sharing and lock
  // violations fall to its default, which keeps the code to be shown.
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, kFileNotFound, 0},  {ERROR_PATH_NOT_FOUND, kFileNotFound, 0},
      {ERROR_TOO_MANY_OPEN_FILES, kOpenFailure, 0}, {ERROR_INVALID_DRIVE, kNoSuchDevice, 0},
      {ERROR_DEV_NOT_EXIST, kNoSuchDevice, 0},   {ERROR_INVALID_NAME, kBadFileName, 0},
      {ERROR_BAD_PATHNAME, kBadFileName, 0},     {ERROR_FILENAME_EXCED_RANGE, kBadFileName, 0},
      {ERROR_SHARING_VIOLATION, kOpenFailure, ERROR_SHARING_VIOLATION},
      {ERROR_LOCK_VIOLATION, kOpenFailure, ERROR_LOCK_VIOLATION},
  };
  for (const Case& c : cases) {
    // A second copy of the code, so a retry would be refused as well rather than reach NUL; one
    // recorded call shows none was made.
    OpenAnswer answer = open_staged({c.code, c.code});
    EXPECT_EQ(answer.condition, c.condition) << c.code;
    EXPECT_EQ(answer.host_error, c.shown) << c.code;
    EXPECT_EQ(staged.calls.size(), 1u) << c.code << ": only 5 and 19 are asked again";
  }
}

TEST(Win32Host, AccessDeniedOrWriteProtectedIsAskedAgainForReading) {
  for (DWORD code : {DWORD{ERROR_ACCESS_DENIED}, DWORD{ERROR_WRITE_PROTECT}}) {
    // One refusal: the read-and-write attempt fails, and the read-only retry opens NUL and
    // succeeds.
    OpenAnswer answer = open_staged({code}, OpenStatus::old);
    EXPECT_EQ(answer.condition, 0);
    EXPECT_TRUE(answer.read_only);
    CloseHandle(reinterpret_cast<HANDLE>(answer.handle.value));
    ASSERT_EQ(staged.calls.size(), 2u);
    EXPECT_EQ(staged.calls[0].access, DWORD{GENERIC_READ | GENERIC_WRITE});
    EXPECT_EQ(staged.calls[1].access, DWORD{GENERIC_READ});
    for (const auto& call : staged.calls) {
      // The retry keeps the same sharing, so other writers stay out of a file opened read-only
      // too.
      EXPECT_EQ(call.share, DWORD{FILE_SHARE_READ});
      EXPECT_EQ(call.disposition, DWORD{OPEN_EXISTING});
    }
    // Refused for reading as well: permission denied, no host line.
    answer = open_staged({code, code});
    // Both attempts refused: the retry's code, in the table, gives permission denied, and keep
    // stays false.
    EXPECT_EQ(answer.condition, kPermissionDenied);
    EXPECT_EQ(answer.host_error, 0u);
    // The default status, unknown, with a `use` open, gives OPEN_ALWAYS.
    EXPECT_EQ(staged.calls[0].disposition, DWORD{OPEN_ALWAYS});
  }
}

TEST(Win32Host, ExitStatusesAreThirtyTwoBits) {
  EXPECT_EQ(win32::exit_status({Ending::normal, 0}), 0u);
  // Both expected values exceed the largest int, so they hold only if exit_status passes the
  // condition value through as an unsigned 32-bit number.
  EXPECT_EQ(win32::exit_status({Ending::condition, kEndOfFileDuringRead}), 3221225496u);
  EXPECT_EQ(win32::exit_status({Ending::condition, kWriteError}), 0xC0000026u);
  // control-C is not a success; control-BREAK and window-CLOSE keep 1 and 2.
  EXPECT_EQ(win32::exit_status({Ending::event, 0}), 0xC000013Au);
  // Only event 0 is replaced by kStatusControlCExit; any other event number is the status as it
  // stands.
  EXPECT_EQ(win32::exit_status({Ending::event, 1}), 1u);
  EXPECT_EQ(win32::exit_status({Ending::event, 2}), 2u);
}

// With the room connections give: 255 characters and the NUL.
std::string absolute(const std::string& name) {
  char into[256];
  // absolute_name returns 0 when the name does not fit, so the string is then empty.
  const std::size_t length = host().absolute_name(name, into, sizeof into);
  return std::string(into, length);
}

// Opens for writing as another program would, letting others read and write.
HANDLE hold_for_writing(const std::string& name) {
  // Asking for write access, this is refused while our `use` open shares reading alone, and while
  // it is held our own open is refused in turn.
  return CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(Win32Host, OpensCreateOrFindAndKeepOtherWritersOut) {
  TempDir dir;
  const std::string day = dir.file("ship24200.dat");
  // old means OPEN_EXISTING, so a missing file is reported and not created.
  EXPECT_EQ(host().open(day.c_str(), OpenStatus::old, OpenIntent::use).condition, kFileNotFound);
  EXPECT_FALSE(dir.exists("ship24200.dat"));

  // unknown with a `use` open means OPEN_ALWAYS, which creates the file.
  OpenAnswer first = host().open(day.c_str(), OpenStatus::unknown, OpenIntent::use);
  ASSERT_EQ(first.condition, 0);
  EXPECT_TRUE(dir.exists("ship24200.dat"));
  EXPECT_TRUE(first.on_disk);
  EXPECT_FALSE(first.read_only);
  // While it is open, others may read but not write.
  HANDLE reader = CreateFileA(day.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  CloseHandle(reader);
  EXPECT_EQ(hold_for_writing(day), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_SHARING_VIOLATION});
  // A second `use` open of the same file is refused by the first one's sharing; that code is
  // neither 5 nor 19, so there is no retry, and it is shown.
  OpenAnswer second = host().open(day.c_str(), OpenStatus::unknown, OpenIntent::use);
  EXPECT_EQ(second.condition, kOpenFailure);
  EXPECT_EQ(second.host_error, DWORD{ERROR_SHARING_VIOLATION});
  EXPECT_EQ(host().close(first.handle), 0u);

  // A file another program writes cannot be opened either.
  HANDLE writer = hold_for_writing(day);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  // The writer already holds write access, which our open's read-only sharing does not allow.
  OpenAnswer refused = host().open(day.c_str(), OpenStatus::old, OpenIntent::use);
  EXPECT_EQ(refused.condition, kOpenFailure);
  EXPECT_EQ(refused.host_error, DWORD{ERROR_SHARING_VIOLATION});
  CloseHandle(writer);

  // GetFileType of a device is not FILE_TYPE_DISK.
  OpenAnswer device = host().open("NUL", OpenStatus::unknown, OpenIntent::use);
  ASSERT_EQ(device.condition, 0);
  EXPECT_FALSE(device.on_disk);
  host().close(device.handle);
}

TEST(Win32Host, InspectingAnswersAsAUseOpenWouldAndHoldsNothing) {
  TempDir dir;
  const std::string name = dir.file("hour.p01");
  // The OPEN_ALWAYS case is only for `use`; an inspecting open asks OPEN_EXISTING and creates
  // nothing.
  EXPECT_EQ(host().open(name.c_str(), OpenStatus::unknown, OpenIntent::inspect).condition, kFileNotFound);
  EXPECT_FALSE(dir.exists("hour.p01"));
  dir.write("hour.p01", "line\n");
  OpenAnswer look = host().open(name.c_str(), OpenStatus::old, OpenIntent::inspect);
  ASSERT_EQ(look.condition, 0);
  EXPECT_TRUE(look.read_only);
  // The handle kept shares reading, writing and deleting, so another writer gets in.
  HANDLE writer = hold_for_writing(name);
  EXPECT_NE(writer, INVALID_HANDLE_VALUE) << "an inspecting open stops no one";
  host().close(look.handle);
  // The first attempt of an inspecting open shares reading alone, so it meets the writer's access
  // just as a `use` open would.
  OpenAnswer held = host().open(name.c_str(), OpenStatus::old, OpenIntent::inspect);
  EXPECT_EQ(held.condition, kOpenFailure);
  EXPECT_EQ(held.host_error, DWORD{ERROR_SHARING_VIOLATION});
  CloseHandle(writer);
}

TEST(Win32Host, ReadsWritesAndCutsAtThePosition) {
  TempDir dir;
  dir.write("day.dat", "old line one\r\nold line two\r\n");
  const std::string name = dir.file("day.dat");
  OpenAnswer file = host().open(name.c_str(), OpenStatus::unknown, OpenIntent::use);
  ASSERT_EQ(file.condition, 0);
  char block[8];
  std::uint32_t error = 0;
  // A read of 8 bytes leaves the position at 8.
  EXPECT_EQ(host().read(file.handle, block, sizeof block, &error), 8);
  EXPECT_EQ(std::string(block, 8), "old line");
  // The write replaces bytes 8 to 11, and the position moves to 12.
  EXPECT_EQ(host().write_line(file.handle, "AB\r\n", 4), 0u);
  // The file ends at 12, and everything after the new line is dropped.
  EXPECT_EQ(host().cut_here(file.handle), 0u);
  // A read at the end succeeds with 0 bytes, and read returns that 0.
  EXPECT_EQ(host().read(file.handle, block, sizeof block, &error), 0) << "the end of the file";
  EXPECT_EQ(host().close(file.handle), 0u);
  EXPECT_EQ(dir.read("day.dat"), "old lineAB\r\n");
}

// A WriteFile stand-in: takes at most `take` bytes a call for `calls` calls,
// then refuses with `refusal` (or, when that is 0, takes nothing and says nothing).
struct StagedWrite {
  DWORD take = 0;
  int calls = 0;
  DWORD refusal = 0;
} staged_write;

BOOL WINAPI staged_write_file(HANDLE file, LPCVOID bytes, DWORD count, LPDWORD put, LPOVERLAPPED) {
  // `calls` is tested before it is decremented: 10 allows ten partial writes, 1 allows one, 0
  // allows none.
  if (staged_write.calls-- <= 0) {
    *put = 0;
    if (staged_write.refusal == 0) return TRUE;
    SetLastError(staged_write.refusal);
    return FALSE;
  }
  return WriteFile(file, bytes, count < staged_write.take ? count : staged_write.take, put, nullptr);
}

TEST(Win32Host, LineTakenInPartIsContinuedOrTakenBack) {
  const std::string before = "an earlier whole line\r\n";
  const std::string line = "123.456789 123.456800   12.3    0.0    0.2\r\n";
  struct Case {
    const char* what;
    StagedWrite write;
    std::uint32_t result;
    std::string file;
  };
  const Case cases[] = {
      {"continued to its end", {10, 10, 0}, 0, before + line},
      {"refused part-way", {10, 1, ERROR_DISK_FULL}, ERROR_DISK_FULL, before},
      {"nothing taken, no reason", {10, 0, 0}, ERROR_WRITE_FAULT, before},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("day.dat", before);
    const std::string name = dir.file("day.dat");
    HANDLE file = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // take_back cuts only when the position is the file's end, so the line goes at the end.
    SetFilePointer(file, 0, nullptr, FILE_END);
    // The first write took 7 bytes.
    DWORD put = 0;
    ASSERT_TRUE(WriteFile(file, line.data(), 7, &put, nullptr));
    staged_write = c.write;
    EXPECT_EQ(win32::finish_line(file, line.data(), line.size(), 7, false, staged_write_file), c.result) << c.what;
    CloseHandle(file);
    EXPECT_EQ(dir.read("day.dat"), c.file) << c.what;
  }
  // A first write refused outright takes nothing back.
  SetLastError(ERROR_DISK_FULL);
  // With done at 0 nothing is taken back and the handle is never used; the code comes from the
  // SetLastError just before.
  EXPECT_EQ(win32::finish_line(INVALID_HANDLE_VALUE, line.data(), line.size(), 0, true, staged_write_file),
            DWORD{ERROR_DISK_FULL});
}

TEST(Win32Host, FullDiskRefusesTheLineWithDiskFull) {
  if (!under_wine()) GTEST_SKIP() << "Z:\\dev\\full is wine's";
  OpenAnswer full = host().open("Z:\\dev\\full", OpenStatus::unknown, OpenIntent::use);
  ASSERT_EQ(full.condition, 0);
  EXPECT_FALSE(full.on_disk);
  // The refusal comes on the first WriteFile, so there is nothing to take back.
  EXPECT_EQ(host().write_line(full.handle, "AB\r\n", 4), DWORD{ERROR_DISK_FULL});
  host().close(full.handle);
}

TEST(Win32Host, SameFileUnderAnotherNameIsKnownByVolumeAndIndex) {
  TempDir dir;
  dir.write("hour.p01", "x\n");
  dir.write("other.p01", "x\n");
  const std::string name = dir.file("hour.p01");
  OpenAnswer file = host().open(name.c_str(), OpenStatus::old, OpenIntent::use);
  ASSERT_EQ(file.condition, 0);
  {
    testing::ScopedCwd here(dir.path());
    EXPECT_TRUE(host().same_file(file.handle, "hour.p01"));
    // Another spelling, a detour through a subdirectory and other letter case still reach the same
    // volume and file index.
    EXPECT_TRUE(host().same_file(file.handle, ".\\sub\\..\\HOUR.P01"));
    EXPECT_FALSE(host().same_file(file.handle, "other.p01"));
    // A name that does not open gives false.
    EXPECT_FALSE(host().same_file(file.handle, "missing.p01"));
  }
  host().close(file.handle);
}

TEST(Win32Host, NamesAreMadeAbsoluteWithinTheRoomGiven) {
  TempDir dir;
  testing::ScopedCwd here(dir.path());
  char cwd[MAX_PATH + 1];
  const DWORD cwd_length = GetCurrentDirectoryA(sizeof cwd, cwd);
  ASSERT_GT(cwd_length, 0u);
  EXPECT_EQ(absolute("ship.inp"), std::string(cwd) + "\\ship.inp");
  EXPECT_EQ(absolute("C:\\runs\\..\\ship.inp"), "C:\\ship.inp");
  // 255 characters fit in 256; one more does not.
  const std::string fits = "C:\\" + std::string(252, 'a');
  EXPECT_EQ(absolute(fits), fits);
  // 256 characters need 257 bytes, so the call returns a size that is not below the room, and
  // absolute_name gives 0.
  EXPECT_EQ(absolute(fits + "a"), "");
  char small[8];
  EXPECT_EQ(host().absolute_name("ship.inp", small, sizeof small), 0u);
}

TEST(Win32Host, ErrorTextsComeFromTheSystemWithTheirLineEnd) {
  char text[256];
  // error_text returns FormatMessageA's count of characters, which includes the CR LF the system
  // text ends with.
  const std::string sharing(text, host().error_text(ERROR_SHARING_VIOLATION, text, sizeof text));
  const std::string full(text, host().error_text(ERROR_DISK_FULL, text, sizeof text));
  if (under_wine()) {
    EXPECT_EQ(sharing, "Sharing violation.\r\n");
    EXPECT_EQ(full, "Disk full.\r\n");
  } else {
    EXPECT_TRUE(sharing.size() > 2 && sharing.ends_with("\r\n")) << sharing;
    EXPECT_TRUE(full.size() > 2 && full.ends_with("\r\n")) << full;
  }
  // FormatMessageA returns 0 when it finds no text for a code, and error_text passes that 0
  // through.
  EXPECT_EQ(host().error_text(0x2FFF1234u, text, sizeof text), 0u);
}

}  // namespace
}  // namespace corvane
