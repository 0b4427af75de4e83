#include "audit/findings/findings_book.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::audit {
namespace {

Finding of(FindingKind kind, int day) {
  Finding f;
  f.kind = kind;
  f.day = day;
  return f;
}

TEST(FindingsBook, KeepsTheMostSeriousInFullAndCountsTheRestByKind) {
  FindingsBook book(3);
  // Harm 5, 5, 3, 0, 5, 9, 1: the stop, the later stop and the day file are kept.
  const FindingKind kinds[] = {FindingKind::hour_skipped, FindingKind::hour_skipped, FindingKind::day_file_differs,
                               FindingKind::stop,         FindingKind::hour_skipped, FindingKind::unwritten_values,
                               FindingKind::later_stop};
  int day = 0;
  for (FindingKind kind : kinds) book.add(of(kind, day++));
  EXPECT_EQ(book.total(), 7);
  EXPECT_EQ(book.not_listed(), 4);
  EXPECT_EQ(book.not_listed_by_kind()[static_cast<int>(FindingKind::hour_skipped)], 3);
  EXPECT_EQ(book.not_listed_by_kind()[static_cast<int>(FindingKind::unwritten_values)], 1);
  std::vector<int> days;
  for (const Finding& f : book.listed()) days.push_back(*f.day);
  EXPECT_EQ(days, (std::vector<int>{3, 6, 2}));
}

TEST(FindingsBook, AsSeriousFindingsKeepTheOrderFound) {
  FindingsBook book(2);
  for (int day = 0; day < 5; ++day) book.add(of(FindingKind::hour_skipped, day));
  std::vector<int> days;
  for (const Finding& f : book.listed()) days.push_back(*f.day);
  EXPECT_EQ(days, (std::vector<int>{0, 1}));
  EXPECT_EQ(book.not_listed(), 3);
}

}  // namespace
}  // namespace corvane::audit
