#include "audit/day_file_check.h"

#include <cstring>

namespace corvane::audit {

DayFileCheck::~DayFileCheck() { close(); }

void DayFileCheck::close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

void DayFileCheck::begin(const std::string& path, bool opened) {
  close();
  file_ = opened ? std::fopen(path.c_str(), "rb") : nullptr;
  expected_ = 0;
  differs_at_ = 0;
  ended_ = false;
}

void DayFileCheck::expect(std::string_view line) {
  ++expected_;
  if (file_ == nullptr || differs_at_ != 0 || ended_) return;
  char held[256];
  const std::size_t want = line.size() < sizeof held ? line.size() : sizeof held;
  const std::size_t got = std::fread(held, 1, want, file_);
  if (got == 0 && std::feof(file_)) {
    ended_ = true;
  } else if (got != line.size() || std::memcmp(held, line.data(), got) != 0) {
    differs_at_ = expected_;
  }
}

DayFileState DayFileCheck::finish(std::int64_t* first_differing_line) {
  *first_differing_line = 0;
  DayFileState state;
  if (file_ == nullptr) {
    state = DayFileState::missing;
  } else if (differs_at_ != 0) {
    state = DayFileState::differs;
    *first_differing_line = differs_at_;
  } else if (ended_) {
    state = DayFileState::incomplete;
  } else if (std::fgetc(file_) == EOF) {
    state = DayFileState::matches;
  } else if (expected_ == 0) {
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
