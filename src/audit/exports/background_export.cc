/*
 * Sends begin() straight to the inner sink on the caller's thread, then starts a worker that takes
 * whole blocks of copied records from one hand-over slot and writes them to the inner sink, so the
 * caller fills one block while the worker writes another. hand_over() waits until the slot is
 * empty, which bounds memory. The worker returns each written block as the spare to refill, so its
 * vectors keep their capacity. filling_ is used only on the caller's thread; handed_, spare_,
 * closing_ and failure_ are shared under mutex_, with failed_ as a lock-free hint, and the first
 * noted failure stops further writes and the inner finish().
 */
#include "audit/exports/background_export.h"

namespace corvane::audit::exports {

void RecordBlock::clear() {
  records.clear();
  day_file_of.clear();
  day_files.clear();
  runs.clear();
}

BackgroundExport::BackgroundExport(std::unique_ptr<ExportSink> inner, std::size_t block_records)
    : inner_(std::move(inner)), block_records_(block_records == 0 ? 1 : block_records) {
  filling_.records.reserve(block_records_);
  filling_.day_file_of.reserve(block_records_);
}

BackgroundExport::~BackgroundExport() {
  // worker_ is not joinable when the export was never begun, its begin failed, or finish() already
  // joined the thread.
  if (!worker_.joinable()) return;
  {
    // Ends without writing more: the rest is not wanted.
    const std::lock_guard<std::mutex> lock(mutex_);
    // Dropping the waiting block leaves only the block already in the worker's hands to be
    // written.
    handed_.reset();
    closing_ = true;
    // Noting a failure here is what keeps the worker from calling the inner finish() when it sees
    // closing_.
    if (!failure_) note(ExportError{"the export was ended before its records"});
  }
  changed_.notify_all();
  worker_.join();
}

ExportOutcome BackgroundExport::noted_failure() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return failure_;
}

ExportOutcome BackgroundExport::begin(const ExportMetadata& metadata) {
  if (worker_.joinable()) return ExportError{"the export has already begun"};
  if (ExportOutcome began = inner_->begin(metadata)) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // The begin failure is kept, so later record() and finish() calls return it without a thread
    // ever starting.
    note(began);
    return began;
  }
  worker_ = std::thread([this] { work(); });
  return std::nullopt;
}

ExportOutcome BackgroundExport::record(const ExportRecord& record) {
  // While all is well, failure() reads only the atomic flag; an inner failure reaches the caller
  // on the first call after the worker notes it, not on the record that caused it.
  if (ExportOutcome failed = failure()) return failed;
  if (!worker_.joinable()) return ExportError{"a record before the export began"};
  RecordBlock& b = filling_;
  // Consecutive records of one day file share one stored name: four records of A then six of B
  // store two names, with indices 0,0,0,0,1,1,1,1,1,1.
  if (b.day_files.empty() || b.day_files.back() != record.day_file) b.day_files.emplace_back(record.day_file);
  b.records.push_back(record);
  b.records.back().day_file = {};  // set again from day_files when written
  b.day_file_of.push_back(static_cast<std::uint32_t>(b.day_files.size() - 1));
  if (b.records.size() >= block_records_) hand_over();
  return std::nullopt;
}

void BackgroundExport::add_run(const SettingsRun& run) {
  if (!worker_.joinable()) {
    inner_->add_run(run);
    return;
  }
  // The run is tied to the number of records filled so far, so the worker adds it just before the
  // next record, or after the block's last one if none follows.
  filling_.runs.emplace_back(filling_.records.size(), run);
}

void BackgroundExport::hand_over() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Waits while the worker has not yet taken the previous block, which holds the caller back when
  // writing is slower than filling.
  changed_.wait(lock, [this] { return !handed_; });
  handed_ = std::move(filling_);
  filling_ = std::move(spare_);
  // spare_ stays empty until the worker returns the block it is writing.
  spare_ = RecordBlock();
  lock.unlock();
  changed_.notify_all();
  // A returned spare is already cleared, but the first hand-overs get a default-made block, so
  // clearing and reserving cover both.
  filling_.clear();
  filling_.records.reserve(block_records_);
  filling_.day_file_of.reserve(block_records_);
}

void BackgroundExport::note(ExportOutcome outcome) {
  // Only the first failure is kept. The release store pairs with the acquire load in failure().
  if (outcome && !failure_) {
    failure_ = std::move(outcome);
    failed_.store(true, std::memory_order_release);
  }
}

void BackgroundExport::work() {
  for (;;) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return handed_ || closing_; });
    // Closing with no block left: the inner sink is finished only if nothing has failed, and
    // outside the lock, since finishing may take long.
    if (!handed_) {
      if (!failure_) {
        lock.unlock();
        ExportOutcome finished = inner_->finish();
        lock.lock();
        note(std::move(finished));
      }
      return;
    }
    RecordBlock block = std::move(*handed_);
    handed_.reset();
    // Read under the lock: a block taken after a failure is not written, only recycled.
    const bool failed = failure_.has_value();
    lock.unlock();
    // Wakes a caller waiting in hand_over() as soon as the slot is free, before this block is
    // written.
    changed_.notify_all();

    ExportOutcome outcome;
    std::size_t next_run = 0;
    for (std::size_t k = 0; k < block.records.size() && !failed && !outcome; ++k) {
      // Runs whose index is at or below k go before record k, so a run with index 4 comes just
      // before the fifth record.
      for (; next_run < block.runs.size() && block.runs[next_run].first <= k; ++next_run)
        inner_->add_run(block.runs[next_run].second);
      ExportRecord& record = block.records[k];
      // The name comes from the block's own copy, which stays alive while the inner sink is
      // called.
      record.day_file = block.day_files[block.day_file_of[k]];
      outcome = inner_->record(record);
    }
    // Runs added after the block's last record.
    for (; next_run < block.runs.size() && !failed && !outcome; ++next_run) inner_->add_run(block.runs[next_run].second);

    block.clear();
    lock.lock();
    note(std::move(outcome));
    // The cleared block becomes the spare, keeping its vectors' capacity for the caller.
    spare_ = std::move(block);
  }
}

void BackgroundExport::records_end() {
  if (!worker_.joinable()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  // A second call does nothing.
  if (closing_) return;
  lock.unlock();
  // Hands over a last partial block, even one holding only runs; hand_over() takes the lock
  // itself, so it is released first.
  if (!filling_.records.empty() || !filling_.runs.empty()) hand_over();
  lock.lock();
  closing_ = true;
  lock.unlock();
  changed_.notify_all();
}

ExportOutcome BackgroundExport::finish() {
  if (worker_.joinable()) {
    records_end();
    worker_.join();
  } else if (!failure()) {
    return ExportError{"the export was not begun"};
  }
  return failure();
}

}  // namespace corvane::audit::exports
