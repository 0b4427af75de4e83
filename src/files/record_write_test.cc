/*
 * Checks write_record against a TestHost that counts writes and cuts. The inline path must follow
 * each connection's state through opens, re-opens, closes, refused opens and the first-write cut.
 * A write made after the state changed must end the run with the condition that a first write
 * would get. The second test runs each case in a forked child, because the refusal ends the
 * process.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "test_host.h"
#include "files/condition.h"
#include "files/connection.h"
#include "files/connection_table.h"
#include "run_corvane.h"

namespace corvane {
namespace {

constexpr char kLine[] = "a day line\r\n";

// Writes kLine without its terminating null, so each write adds exactly the line's bytes to the
// file.
void write_line(int number) { write_record(number, kLine, sizeof kLine - 1); }

// The state of one number, together with the host's running totals, expected after a step; writes
// and cuts count across all numbers because one host serves them all.
struct Expected {
  bool connected, read_only, cut_pending, ready;
  int writes, cuts;
};

void expect_state(const char* step, int number, const TestHost& host, const Expected& e) {
  const Connection* c = find(number);
  ASSERT_NE(c, nullptr) << step;
  EXPECT_EQ(c->state.connected(), e.connected) << step;
  EXPECT_EQ(c->state.read_only(), e.read_only) << step;
  EXPECT_EQ(c->state.cut_pending(), e.cut_pending) << step;
  EXPECT_EQ(c->state.ready_to_write(), e.ready) << step;
  EXPECT_EQ(host.writes, e.writes) << step;
  EXPECT_EQ(host.cuts, e.cuts) << step;
}

// Whether a connection is ready for the write's common case follows every
// change: opens, re-opens on another file, refused opens, closes and the cut.
// Another number's writes in between move the write's remembered slot away
// and back.
TEST(RecordWrite, OpenStateFollowsEveryChange) {
  TestHost host;
  ScopedHost scoped(&host);
  // The first write after opening this file must cut these bytes away, leaving only the line
  // written.
  host.add("old.dat", "old bytes that the first write cuts\r\n");
  // Number 43 is open before the steps so that its write later moves the remembered slot off 42;
  // its own first write also cuts, which is why cuts reach 2 at that step.
  ASSERT_EQ(open_connection(43, "other.dat", OpenStatus::unknown, Recovery::returned), 0);
  struct Step {
    const char* what;
    std::function<void()> act;
    Expected after;
  };
  // Steps run in order and each builds on the ones before: reopening the same file leaves no cut
  // pending, while opening another file sets one again.
  const Step steps[] = {
      {"open", [] { ASSERT_EQ(open_connection(42, "a.dat", OpenStatus::unknown, Recovery::returned), 0); },
       {true, false, true, false, 0, 0}},
      {"first write cuts", [] { write_line(42); }, {true, false, false, true, 1, 1}},
      {"second write", [] { write_line(42); }, {true, false, false, true, 2, 1}},
      {"another number", [] { write_line(43); }, {true, false, false, true, 3, 2}},
      {"back", [] { write_line(42); }, {true, false, false, true, 4, 2}},
      {"same file again", [] { ASSERT_EQ(open_connection(42, "a.dat", OpenStatus::old, Recovery::returned), 0); },
       {true, false, false, true, 4, 2}},
      {"another file", [] { ASSERT_EQ(open_connection(42, "old.dat", OpenStatus::old, Recovery::returned), 0); },
       {true, false, true, false, 4, 2}},
      {"its first write cuts", [] { write_line(42); }, {true, false, false, true, 5, 3}},
      {"closed", [] { close_connection(42); }, {false, false, false, false, 5, 3}},
      {"read-only",
       [&host] {
         // Reset right after, so later opens in this test get write access again.
         host.open_read_only = true;
         ASSERT_EQ(open_connection(42, "a.dat", OpenStatus::old, Recovery::returned), 0);
         host.open_read_only = false;
       },
       {true, true, true, false, 5, 3}},
      {"reopened for writing",
       [] { ASSERT_EQ(open_connection(42, "old.dat", OpenStatus::old, Recovery::returned), 0); },
       {true, false, true, false, 5, 3}},
      {"written", [] { write_line(42); }, {true, false, false, true, 6, 4}},
      {"refused open",
       [] { ASSERT_EQ(open_connection(42, "missing.dat", OpenStatus::old, Recovery::returned), kFileNotFound); },
       {false, false, false, false, 6, 4}},
  };
  for (const Step& step : steps) {
    step.act();
    expect_state(step.what, 42, host, step.after);
  }
  // old.dat was cut by its first write after each of its two opens, so only one line remains;
  // a.dat keeps the lines of writes 1, 2 and 4.
  EXPECT_EQ(host.bytes_of("old.dat"), kLine);
  EXPECT_EQ(host.bytes_of("a.dat"), std::string(kLine) + kLine + kLine);
  close_connection(43);
}

// POSIX only: the refusals end the run in a forked child.
#if !defined(_WIN32)
// A connection that was ready for the common case and is no longer: the
// write is refused as the first write on it would be.
TEST(RecordWrite, AWriteAfterTheStateChangedIsRefused) {
  struct Case {
    const char* what;
    std::function<void(TestHost&)> change;
    int status;
  };
  const Case cases[] = {
      {"closed", [](TestHost&) { close_connection(44); }, kWriteError},
      {"reopened read-only",
       [](TestHost& host) {
         host.open_read_only = true;
         open_connection(44, "b.dat", OpenStatus::old, Recovery::none);
       },
       kWriteReadOnly},
  };
  for (const Case& c : cases) {
    testing::RunResult result = testing::run_in_child([&] {
      TestHost host;
      ScopedHost scoped(&host);
      host.add("b.dat", "");
      open_connection(44, "a.dat", OpenStatus::unknown, Recovery::none);
      // The first write goes through the checked path and leaves number 44 as the remembered slot,
      // ready for the inline path.
      write_line(44);
      c.change(host);
      write_line(44);
      // Reached only if the second write did not end the run; 99 then fails the expected condition
      // status.
      testing::end_child(host.writes == 1 ? 0 : 99);
    });
    EXPECT_EQ(result.exit_status, testing::condition_status(c.status)) << c.what;
  }
}
#endif

}  // namespace
}  // namespace corvane
