// Shared pieces of the fuzz targets: files served from memory in chosen read
// sizes (the tests' host), a fatal condition that ends the input instead of the process, and a
// plain model of how lines come out of a file.
#ifndef CORVANE_FUZZ_HARNESS_H_
#define CORVANE_FUZZ_HARNESS_H_

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "files/connection.h"
#include "files/connection_numbers.h"
#include "files/diagnostics.h"
#include "files/run_end.h"
#include "files/host.h"
#include "test_host.h"

namespace corvane::fuzz {

// Standard error as it was at the start: -close_fd_mask=2 silences the
// diagnostic lines of expected conditions, not the findings.
inline int report_fd = 2;

// Stops the fuzzer with a message: a finding.
[[noreturn]] inline void finding(const char* what, const std::string& detail = {}) {
  std::string text = "FINDING: " + std::string(what) + " " + detail + "\n";
  if (::write(report_fd, text.data(), text.size()) < 0) {
  }
  std::abort();
}

// A directory of the target's own under $TMPDIR (or /tmp), made once and
// removed at exit; `kind` names it on the first call.
inline const std::string& scratch_directory(const char* kind = "") {
  // Never destroyed: it is removed at exit.
  static const std::string& path = *new std::string([kind] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/corvane-" + kind + "-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) finding("no scratch directory");
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(scratch_directory(), ignored);
    });
    return pattern;
  }());
  return path;
}

using ReadPlan = TestHost::ReadPlan;

// A severe condition, thrown by the fatal hook instead of ending the process.
struct FatalEnd {
  int condition;
};

[[noreturn]] inline void throw_fatal(int condition) { throw FatalEnd{condition}; }

// Runs `body`; returns 0, or the number of the severe condition that ended it,
// which must be one of `expected`. Every connection is closed afterwards.
template <typename Body>
int run_input(std::initializer_list<int> expected, Body body) {
  int condition = 0;
  try {
    body();
  } catch (const FatalEnd& end) {
    condition = end.condition;
  }
  for (int number : {kPrimaryConnection, kSecondaryConnection, kDayConnection}) close_connection(number);
  if (condition != 0) {
    bool allowed = false;
    for (int c : expected) allowed |= c == condition;
    if (!allowed) finding("unexpected condition", std::to_string(condition));
  }
  return condition;
}

// Installs the memory host and the fatal hook for the life of the fuzzer.
inline TestHost& memory_host() {
  static TestHost* host = [] {
    // Files in memory, names resolved against "/fuzz".
    auto* h = new TestHost(TestHost::in_memory, "/fuzz");
    set_host(h);
    set_fatal_hook(throw_fatal);
    return h;
  }();
  return *host;
}

// The lines a file gives, step by step as the reading rules lay them down:
// a buffer of 8192 bytes that doubles, reads as large as its free room, a
// line feed put behind a short read that did not end with one, one CR
// before the LF dropped, a line of only Ctrl-Z ending the file.
class LineModel {
 public:
  LineModel(const std::string& bytes, ReadPlan plan) : bytes_(bytes), plan_(std::move(plan)) {}

  // The next line, or false at the end of the file.
  bool next(std::string* line) {
    std::size_t feed = pending_.find('\n');
    if (feed == std::string::npos) {
      std::string held = pending_;
      for (;;) {
        std::size_t asked = capacity_ - held.size();
        std::string arrived = take(asked);
        std::size_t fresh = held.size();
        held += arrived;
        if (arrived.size() < asked) {
          if (held.empty()) return false;
          if (held.back() != '\n') held += '\n';
        }
        feed = held.find('\n', fresh);
        if (feed != std::string::npos) break;
        capacity_ *= 2;
      }
      pending_ = held;
    }
    *line = pending_.substr(0, feed);
    pending_.erase(0, feed + 1);
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return *line != "\x1a";
  }

 private:
  std::string take(std::size_t asked) {
    if (!plan_.empty()) {
      std::size_t limit = plan_[reads_++ % plan_.size()];
      if (asked > limit) asked = limit;
    }
    std::string out = bytes_.substr(offset_, asked);
    offset_ += out.size();
    return out;
  }

  const std::string& bytes_;
  ReadPlan plan_;
  std::size_t offset_ = 0;
  std::size_t reads_ = 0;
  std::size_t capacity_ = 8192;
  std::string pending_;
};

// The same file's lines read whole in one go: a line feed ends a line, a last
// line without one is a line, one CR before the LF is dropped, a line of only
// Ctrl-Z ends the file.
inline std::vector<std::string> whole_file_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t feed = bytes.find('\n', start);
    std::size_t end = feed == std::string::npos ? bytes.size() : feed;
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "\x1a") break;
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Read sizes from the fuzzer's bytes: sizes 1 and up; none means whole reads.
template <typename Provider>
ReadPlan consume_plan(Provider& provider, std::size_t largest) {
  ReadPlan plan;
  std::size_t count = provider.template ConsumeIntegralInRange<std::size_t>(0, 4);
  for (std::size_t k = 0; k < count; ++k)
    plan.push_back(provider.template ConsumeIntegralInRange<std::size_t>(1, largest));
  return plan;
}

}  // namespace corvane::fuzz

// Runs before libFuzzer closes standard error.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  corvane::fuzz::report_fd = ::dup(2);
  return 0;
}

#endif  // CORVANE_FUZZ_HARNESS_H_
