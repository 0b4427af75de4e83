/*
 * Keeps appended bytes in memory until an append would pass limit_, then moves everything into a
 * tmpfile and writes all later bytes there. copy_to replays whichever store holds them. After any
 * failure, later appends are dropped and copy_to returns false.
 */
#include "audit/sinks/spool.h"

#include <vector>

namespace corvane::audit {

Spool::~Spool() {
  if (file_ != nullptr) std::fclose(file_);
}

void Spool::append(std::string_view bytes) {
  if (failed_) return;
  // Reaching the limit exactly stays in memory: with limit 65536 and 65000 held, 536 bytes still
  // fit, but 537 spill.
  if (file_ == nullptr && memory_.size() + bytes.size() <= limit_) {
    memory_.append(bytes);
    return;
  }
  if (file_ == nullptr) {
    file_ = std::tmpfile();
    if (file_ == nullptr || std::fwrite(memory_.data(), 1, memory_.size(), file_) != memory_.size()) {
      failed_ = true;
      return;
    }
    // Swapping with an empty string releases the buffer, which clear() would keep.
    std::string().swap(memory_);
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
}

bool Spool::copy_to(std::FILE* out) {
  if (failed_) return false;
  if (file_ == nullptr) return std::fwrite(memory_.data(), 1, memory_.size(), out) == memory_.size();
  if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) return false;
  std::vector<char> block(65536);
  for (;;) {
    const std::size_t got = std::fread(block.data(), 1, block.size(), file_);
    if (got > 0 && std::fwrite(block.data(), 1, got, out) != got) return false;
    // A read shorter than the block means end of file or an error, and ferror tells the two apart.
    if (got < block.size()) return !std::ferror(file_);
  }
}

}  // namespace corvane::audit
