/*
 * Walks a day file alongside the lines a run would write. begin() opens the file and resets the
 * counters. expect() reads as many bytes as each line has and compares them. stop_here() marks
 * where corvane stops. finish() turns the first difference, the file's end and any bytes left over
 * into a DayFileState, then closes the file. Reads go through a 64 KiB block that take() refills,
 * so nothing past the first difference or the file's end is ever read.
 */
#include "audit/day_file_check.h"

#include <cstring>

namespace corvane::audit {
namespace {
constexpr std::size_t kBlock = 65536;
}

DayFileCheck::~DayFileCheck() { close(); }

void DayFileCheck::close() {
  if (open_) host().close(file_);
  open_ = false;
}

void DayFileCheck::begin(const std::string& path, bool opened) {
  close();
  if (opened) {
    // A failed open leaves open_ false, so finish() reports the file missing, or matching to the
    // stop when the stop came before its first line.
    const OpenAnswer answer = host().open(path.c_str(), OpenStatus::old, OpenIntent::inspect);
    open_ = answer.condition == 0;
    file_ = answer.handle;
  }
  // The block is allocated once and kept across later begin() calls.
  if (block_.empty()) block_.resize(kBlock);
  next_ = end_ = 0;
  at_end_ = false;
  expected_ = 0;
  differs_at_ = 0;
  ended_ = false;
  ended_at_ = 0;
  stopped_ = false;
  stop_at_ = 0;
}

std::size_t DayFileCheck::take(char* into, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    if (next_ == end_) {
      if (at_end_) break;
      std::uint32_t error = 0;
      const long read = host().read(file_, block_.data(), block_.size(), &error);
      // A read error is treated as the file's end, just like zero bytes read.
      if (read <= 0) {
        at_end_ = true;
        break;
      }
      next_ = 0;
      end_ = static_cast<std::size_t>(read);
    }
    const std::size_t part = count - got < end_ - next_ ? count - got : end_ - next_;
    std::memcpy(into + got, block_.data() + next_, part);
    next_ += part;
    got += part;
  }
  return got;
}

void DayFileCheck::expect(std::string_view line) {
  ++expected_;
  // The count goes on after a difference or the end, so that finish() and lines_after_stop() see
  // every expected line.
  if (!open_ || differs_at_ != 0 || ended_) return;
  char held[256];
  const std::size_t want = line.size() < sizeof held ? line.size() : sizeof held;
  const std::size_t got = take(held, want);
  // Only a file that ends exactly on a line boundary counts as ended; 20 bytes left against a
  // 44-byte line give got 20 and so a difference instead.
  if (got == 0) {
    ended_ = true;
    ended_at_ = expected_;
  } else if (got != line.size() || std::memcmp(held, line.data(), got) != 0) {
    differs_at_ = expected_;
  }
}

void DayFileCheck::stop_here() {
  if (stopped_) return;
  stopped_ = true;
  stop_at_ = expected_;
}

DayFileState DayFileCheck::finish(std::int64_t* first_differing_line) {
  *first_differing_line = 0;
  DayFileState state;
  char one;
  // Stopped at its first line, corvane leaves the file as it is: held against the day's lines as a day after the stop.
  const bool stopped = stopped_ && (stop_at_ > 0 || !open_);
  open_at_finish_ = open_;
  if (!open_) {
    // Stopped before its first line, corvane leaves no file either.
    state = stopped_ && stop_at_ == 0 ? DayFileState::matches_to_stop : DayFileState::missing;
  } else if (stopped && (differs_at_ == 0 || differs_at_ > stop_at_) && (!ended_ || ended_at_ > stop_at_)) {
    // Every line up to the stop matched; the file ends there or holds more than corvane writes.
    if ((ended_ && ended_at_ == stop_at_ + 1) ||
        (!ended_ && differs_at_ == 0 && stop_at_ == expected_ && take(&one, 1) == 0)) {
      // With stop_at_ 10 and a file of exactly those 10 lines, the eleventh expect() reads nothing
      // and ended_at_ is 11, which lands here.
      state = DayFileState::matches_to_stop;
    } else {
      state = DayFileState::differs;
      *first_differing_line = stop_at_ + 1;
    }
  } else if (differs_at_ != 0) {
    state = DayFileState::differs;
    *first_differing_line = differs_at_;
  } else if (ended_) {
    state = DayFileState::incomplete;
  } else if (take(&one, 1) == 0) {
    state = DayFileState::matches;
  } else if (expected_ == 0) {
    // Bytes in a file for a run that expected no line are left from an earlier run.
    state = DayFileState::stale;
  } else {
    // Lines beyond this run's.
    state = DayFileState::differs;
    *first_differing_line = expected_ + 1;
  }
  close();
  return state;
}

}  // namespace corvane::audit
