// An export run on a thread of its own, so the pass goes on while it
// formats, compresses and writes.
#ifndef CORVANE_AUDIT_EXPORTS_BACKGROUND_EXPORT_H_
#define CORVANE_AUDIT_EXPORTS_BACKGROUND_EXPORT_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audit/exports/export_record.h"

namespace corvane::audit::exports {

// Records copied as they come, with their day files' names and the settings
// runs added between them.
struct RecordBlock {
  std::vector<ExportRecord> records;
  std::vector<std::uint32_t> day_file_of;  // a record's index into day_files
  std::vector<std::string> day_files;
  std::vector<std::pair<std::size_t, SettingsRun>> runs;  // added before record `first`
  void clear();
};

// Hands the records to `inner` on a thread, a block at a time, and finishes
// it there once the records end. begin() calls `inner` on the caller's
// thread, before the thread starts, so it is never called by two threads at
// once. At most three blocks are held (one filling, one handed over, one
// being written): memory stays flat however long the cruise. A failure of
// `inner` comes back from the calls after it, and at the latest from finish().
class BackgroundExport final : public ExportSink {
 public:
  static constexpr std::size_t kBlockRecords = 4096;

  explicit BackgroundExport(std::unique_ptr<ExportSink> inner, std::size_t block_records = kBlockRecords);
  ~BackgroundExport() override;
  BackgroundExport(const BackgroundExport&) = delete;
  BackgroundExport& operator=(const BackgroundExport&) = delete;

  ExportOutcome begin(const ExportMetadata& metadata) override;
  ExportOutcome record(const ExportRecord& record) override;
  void add_run(const SettingsRun& run) override;
  void records_end() override;
  // Waits for the thread.
  ExportOutcome finish() override;

 private:
  void hand_over();
  void work();
  void note(ExportOutcome outcome);
  // The first failure of `inner`, if any; cheap while there is none.
  ExportOutcome failure() const {
    if (!failed_.load(std::memory_order_acquire)) return std::nullopt;
    return noted_failure();
  }
  ExportOutcome noted_failure() const;

  std::unique_ptr<ExportSink> inner_;
  std::size_t block_records_;
  RecordBlock filling_;
  std::thread worker_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<RecordBlock> handed_;  // waiting for the worker
  RecordBlock spare_;                  // a block the worker is done with, for filling
  bool closing_ = false;               // no more blocks come: finish `inner`
  std::atomic<bool> failed_{false};
  ExportOutcome failure_;              // the first failure, under mutex_
};

}  // namespace corvane::audit::exports

#endif  // CORVANE_AUDIT_EXPORTS_BACKGROUND_EXPORT_H_
