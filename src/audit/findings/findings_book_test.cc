/*
 * Checks FindingsBook against small feeds: which findings a bound keeps and in what order, and how
 * the rest are counted by kind. It also checks how grouped hours merge and then read through
 * place_of and describe.
 */
#include "audit/findings/findings_book.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace corvane::audit {
namespace {

Finding of(FindingKind kind, int day) {
  Finding f;
  f.kind = kind;
  f.day = day;
  f.step = std::int64_t{day} * 10;  // apart: no two follow each other
  return f;
}

Finding skipped(int day, int hour, Subject stream = Subject::primary_file) {
  Finding f;
  f.kind = FindingKind::hour_skipped;
  f.day = day;
  f.hour = hour;
  // day * 24 + hour makes consecutive hours consecutive steps, across midnight too: day 100 hour
  // 23 is 2423, and day 101 hour 0 is 2424.
  f.step = day * 24 + hour;
  f.subject = stream;
  f.condition = 29;
  char name[32];
  std::snprintf(name, sizeof name, "p%d-%d", day, hour);
  f.file = std::string(name);
  return f;
}

TEST(FindingsBook, KeepsTheMostSeriousInFullAndCountsTheRestByKind) {
  // Each hour_skipped waits in an open group until the next one breaks it. The heap of three fills
  // with days 0, 2 and 3, and day 1 is refused. unwritten_values (harm 3) pushes out day 0 (harm
  // 4), and later_stop pushes out unwritten_values. Day 4, flushed by listed(), is refused.
  FindingsBook book(3);
  // Harm 5, 5, 3, 0, 5, 9, 1: the stop, the later stop and the day file are kept.
  const FindingKind kinds[] = {FindingKind::hour_skipped, FindingKind::hour_skipped, FindingKind::day_file_differs,
                               FindingKind::stop,         FindingKind::hour_skipped, FindingKind::unwritten_values,
                               FindingKind::later_stop};
  int day = 0;
  for (FindingKind kind : kinds) book.add(of(kind, day++));
  EXPECT_EQ(book.total(), 7);
  std::vector<int> days;
  for (const Finding& f : book.listed()) days.push_back(*f.day);
  EXPECT_EQ(days, (std::vector<int>{3, 6, 2}));
  EXPECT_EQ(book.not_listed(), 4);
  EXPECT_EQ(book.not_listed_by_kind()[static_cast<int>(FindingKind::hour_skipped)], 3);
  EXPECT_EQ(book.not_listed_by_kind()[static_cast<int>(FindingKind::unwritten_values)], 1);
}

TEST(FindingsBook, AsSeriousFindingsKeepTheOrderFound) {
  // Each group reaches keep() when the next day breaks it. Days 0 and 1 fill the bound, and every
  // later day is refused, since at equal harm a later order never comes before the heap's front.
  FindingsBook book(2);
  for (int day = 0; day < 5; ++day) book.add(of(FindingKind::hour_skipped, day));
  std::vector<int> days;
  for (const Finding& f : book.listed()) days.push_back(*f.day);
  EXPECT_EQ(days, (std::vector<int>{0, 1}));
  EXPECT_EQ(book.not_listed(), 3);
}

// Hours skipped one after the other for one cause are one finding with a
// count and a range; a break, another stream or another run starts another.
TEST(FindingsBook, HoursSkippedForOneCauseAreOneFindingWithARange) {
  // The 22 hours from day 100 hour 5 to day 101 hour 2 merge, and hour 7 starts a new group. The
  // secondary and run-1 findings differ in cause, so four orders are taken, listed in that order
  // since all share a harm.
  FindingsBook book(100);
  for (int hour = 5; hour < 24; ++hour) book.add(skipped(100, hour));
  for (int hour = 0; hour < 3; ++hour) book.add(skipped(101, hour));  // runs on across midnight
  book.add(skipped(101, 7));                                         // after a break
  book.add(skipped(101, 8, Subject::secondary_file));
  Finding other_run = skipped(101, 9);
  other_run.run = 1;
  book.add(other_run);
  EXPECT_EQ(book.total(), 4);
  const std::vector<Finding>& listed = book.listed();
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(listed[0].count, 22);
  EXPECT_EQ(listed[0].file, "p100-5");
  EXPECT_EQ(listed[0].last_file, "p101-2");
  EXPECT_EQ(place_of(listed[0]), "day 100 hour 05 to day 101 hour 02: ");
  EXPECT_EQ(describe(listed[0], 1.0), "22 hours skipped: the primary files p100-5 to p101-2: file not found (29)");
  EXPECT_EQ(listed[1].count, 1);
  EXPECT_EQ(place_of(listed[1]), "day 101 hour 07: ");
  // A group of one hour never has its range end set.
  EXPECT_FALSE(listed[1].last_day);
  EXPECT_EQ(listed[2].subject, Subject::secondary_file);
  EXPECT_EQ(listed[3].run, 1);
}

// A missing directory is the cause of every hour skipped for it, wherever they lie.
TEST(FindingsBook, HoursSkippedForAMissingDirectoryJoinItsFinding) {
  FindingsBook book(100);
  // The directory finding has no day, so it opens the group without counting. Each hour then adds
  // one to numbers[0]: the first sets the start, and later ones move the end to hour 23.
  Finding directory;
  directory.kind = FindingKind::missing_directory;
  directory.subject = Subject::secondary_file;
  directory.file = "gyro2";
  book.add(directory);
  for (int hour : {0, 1, 2, 10, 23}) {
    Finding f = skipped(359, hour, Subject::secondary_file);
    f.kind = FindingKind::missing_directory;
    f.file = "gyro2";
    f.condition = 0;
    book.add(f);
  }
  // Merged hours take no order number, so the group is the book's only finding.
  EXPECT_EQ(book.total(), 1);
  const Finding& f = book.listed().at(0);
  EXPECT_EQ(f.count, 5);
  EXPECT_EQ(place_of(f) + describe(f, 1.0),
            "day 359 hours 00-23: 5 hours skipped: the secondary stream's directory gyro2 does not exist");
}

}  // namespace
}  // namespace corvane::audit
