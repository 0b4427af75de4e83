// Runs the real corvane binary in a directory and collects what it did.
#ifndef CORVANE_TESTS_RUN_CORVANE_H_
#define CORVANE_TESTS_RUN_CORVANE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace corvane::testing {

struct RunResult {
  int exit_status = -1;   // when it exited
  std::uint32_t exit_code = 0;  // Windows: the whole 32-bit status (exit_status holds its bits too)
  int signal = 0;         // when a signal ended it
  std::string out;        // standard output
  std::string err;        // standard error
  long max_rss_kb = 0;    // peak resident memory of the run
};

struct RunOptions {
  std::vector<std::string> arguments;  // the command line after the program's name
  // Drop to uid/gid 65534 first (when running as root). The binary then runs
  // from a world-readable copy, so the checkout may sit anywhere.
  bool unprivileged = false;
  int send_signal = 0;        // sent once the run is under way
  int signal_delay_ms = 200;
  // When set, the signal goes once this returns true (asked every few ms)
  // instead of after the delay.
  std::function<bool()> signal_when;
};

// The run starts with SIGXFSZ at its default effect, as a shell's `ulimit -f`
// leaves it. With CORVANE_TEST_WRAPPER set (for example "valgrind -q --error-exitcode=99"),
// the binary runs under that command.
RunResult run_corvane(const std::string& directory, const RunOptions& options = {});

// The words of CORVANE_TEST_WRAPPER (split at white space), to stand before a
// program that a test starts itself; empty when it is not set.
std::vector<std::string> test_wrapper();

// A copy of `binary` that uid 65534 can run (the build tree may sit in a
// directory that only its owner can enter).
std::string binary_for_nobody(const std::string& binary);

// Runs `body` in a forked child (which must end the process itself, as a
// fatal condition does) and collects its exit status and output bytes.
RunResult run_in_child(const std::function<void()>& body);

// Ends a child of run_in_child at once with `status`.
[[noreturn]] void end_child(int status);

// The exit status a severe condition ends a process with, as a parent sees
// it (RunResult::exit_status, a death test's exit code): the condition's
// number on POSIX, the whole condition value on Windows.
inline int condition_status(int number) {
#if defined(_WIN32)
  return static_cast<int>(0xC0000000u | static_cast<std::uint32_t>(number));
#else
  return number;
#endif
}

// The diagnostic line of a severe condition: "kestrel: severe (N): text" CR LF.
inline std::string severe(int number, const std::string& text) {
  return "kestrel: severe (" + std::to_string(number) + "): " + text + "\r\n";
}

// Whether the tests run as root (so unprivileged runs can drop rights).
bool running_as_root();

// Why an unprivileged run cannot be made here (root, but uid 65534 cannot be
// taken), or empty when it can. Without root the run is unprivileged already.
std::string unprivileged_run_unavailable();

}  // namespace corvane::testing

#endif  // CORVANE_TESTS_RUN_CORVANE_H_
