/*
 * Checks the background export against a recording inner sink. Records and settings runs must
 * arrive in the order given across block boundaries. An inner failure must come back and stop both
 * writing and the inner finish. Dropping an unfinished export must end its thread without
 * finishing.
 */
#include "audit/exports/background_export.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::audit::exports {
namespace {

// What an export was told, in order, as words.
struct Told {
  std::vector<std::string> calls;
  // -1 never matches a record count, so by default no record fails.
  int fail_at_record = -1;  // the record (from 0) that fails
  bool fail_begin = false;
};

class TellingExport final : public ExportSink {
 public:
  explicit TellingExport(Told* told) : told_(told) {}
  ExportOutcome begin(const ExportMetadata&) override {
    told_->calls.push_back("begin");
    if (told_->fail_begin) return ExportError{"no begin"};
    return std::nullopt;
  }
  ExportOutcome record(const ExportRecord& record) override {
    // Counts, from 0, every record the inner sink receives, to compare with fail_at_record.
    const int k = records_++;
    told_->calls.push_back(std::string(record.day_file) + ":" + std::to_string(record.day_file_line));
    if (k == told_->fail_at_record) return ExportError{"failed at " + std::to_string(k)};
    return std::nullopt;
  }
  void add_run(const SettingsRun& run) override { told_->calls.push_back("run " + run.settings_file); }
  ExportOutcome finish() override {
    told_->calls.push_back("finish");
    return std::nullopt;
  }

 private:
  Told* told_;
  int records_ = 0;
};

ExportRecord record_in(std::string_view day_file, std::int64_t line) {
  ExportRecord record;
  record.day_file = day_file;
  record.day_file_line = line;
  return record;
}

TEST(BackgroundExport, HandsOnEverythingInOrderAcrossBlocks) {
  Told told;
  {
    // Blocks of three records put one run inside a block and one after the end of the last.
    BackgroundExport background(std::make_unique<TellingExport>(&told), 3);
    ASSERT_EQ(background.begin({}), std::nullopt);
    std::vector<std::string> expected = {"begin"};
    for (int k = 1; k <= 10; ++k) {
      // The name is gone after the call, as the feed's is.
      std::string name = k <= 4 ? "ship24366.dat" : "ship25001.dat";
      ASSERT_EQ(background.record(record_in(name, k)), std::nullopt);
      expected.push_back(name + ":" + std::to_string(k));
      // Overwriting the caller's name checks that the export writes from its own copy.
      name.assign(name.size(), 'x');
      if (k == 4) {
        // Added after record 4, which opens the second block (records 4 to 6), so the worker must
        // place it between records 4 and 5.
        background.add_run({"second.inp", "p", "s", 25, 1, 1});
        expected.push_back("run second.inp");
      }
    }
    // Record 10 is alone in the fourth block, so this run follows it as a trailing run.
    background.add_run({"third.inp", "p", "s", 25, 2, 2});
    expected.push_back("run third.inp");
    background.records_end();
    EXPECT_EQ(background.finish(), std::nullopt);
    expected.push_back("finish");
    EXPECT_EQ(told.calls, expected);
  }
}

TEST(BackgroundExport, AFailureComesBackAndEndsTheExport) {
  Told told;
  told.fail_at_record = 4;
  BackgroundExport background(std::make_unique<TellingExport>(&told), 2);
  ASSERT_EQ(background.begin({}), std::nullopt);
  ExportOutcome outcome;
  // Records are accepted until the worker has noted the failure, which may take several blocks or
  // not happen before the loop ends, hence the finish() after it.
  for (int k = 0; k < 1000 && !outcome; ++k) outcome = background.record(record_in("ship24001.dat", k + 1));
  if (!outcome) outcome = background.finish();
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->message, "failed at 4");
  const ExportOutcome again = background.finish();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->message, "failed at 4");
  // Nothing after the failing record, and no finish.
  EXPECT_EQ(told.calls.back(), "ship24001.dat:5");

  Told refused;
  refused.fail_begin = true;
  BackgroundExport not_begun(std::make_unique<TellingExport>(&refused));
  // The begin failure is kept, so record() and finish() both return it and the inner sink is never
  // called again.
  ASSERT_TRUE(not_begun.begin({}));
  for (const ExportOutcome& later : {not_begun.record(record_in("ship24001.dat", 1)), not_begun.finish()}) {
    ASSERT_TRUE(later);
    EXPECT_EQ(later->message, "no begin");
  }
  EXPECT_EQ(refused.calls, std::vector<std::string>{"begin"});
}

// Dropped without finish (the audit gave up): the thread ends, nothing is finished.
TEST(BackgroundExport, DroppedUnfinished) {
  Told told;
  {
    BackgroundExport background(std::make_unique<TellingExport>(&told), 2);
    ASSERT_EQ(background.begin({}), std::nullopt);
    // Seven records in blocks of two: three blocks are handed over and the seventh record is still
    // filling when the destructor runs.
    for (int k = 0; k < 7; ++k) ASSERT_EQ(background.record(record_in("a.dat", k + 1)), std::nullopt);
  }
  // The failure noted by the destructor is what keeps the worker from finishing the inner sink.
  EXPECT_NE(told.calls.back(), "finish");
}

}  // namespace
}  // namespace corvane::audit::exports
