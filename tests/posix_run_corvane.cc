/*
 * Runs the corvane binary, or any body, in a forked child whose standard output and error go to
 * pipes, then reads both pipes to their end with poll and reaps the child with wait4 for its
 * status, signal and peak memory. spawn and collect form that path for every run. run_corvane adds
 * the child's setup, an optional switch to uid/gid 65534 using a copy of the binary in a directory
 * that user can enter, and a thread that sends the requested signal after waiting for the child to
 * open a file in the run directory. Copies are kept in a per-process static map and removed only
 * by the process that made them.
 */
#include "run_corvane.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <stdexcept>
#include <thread>
#include <vector>

#include "temp_dir.h"

namespace corvane::testing {
namespace {

// Reads the whole file through a raw descriptor; a file that cannot be opened yields empty text,
// which ended() then counts as a process that is gone.
std::string read_proc(const std::string& path) {
  std::string text;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char chunk[512];
  ssize_t got;
  while ((got = read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<std::size_t>(got));
  close(fd);
  return text;
}

// Whether a process holds a file of `directory` open, from /proc.
bool holds_file_in(pid_t pid, const std::string& directory) {
  std::error_code error;
  // Descriptor links in /proc name resolved paths, so a directory reached through a symlink has to
  // be resolved to match them.
  const std::filesystem::path real = std::filesystem::weakly_canonical(directory, error);
  // The trailing slash keeps /tmp/run from matching a file under /tmp/run2; on a resolution error
  // the path is used as given.
  const std::string prefix = (error ? directory : real.string()) + "/";
  // A process that has gone, or an fd directory that cannot be read, sets error and ends the loop
  // with false.
  for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    std::error_code link_error;
    const std::string target = std::filesystem::read_symlink(it->path(), link_error).string();
    // A link that cannot be read, such as a descriptor closed meanwhile, is skipped.
    if (!link_error && target.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

// Whether a process has ended (and waits to be collected).
bool ended(pid_t pid) {
  std::string stat = read_proc("/proc/" + std::to_string(pid) + "/stat");
  // The state letter follows the last ") " because the command name in parentheses may itself
  // contain ") ". "Z" means exited but not yet reaped; empty text gives npos and also counts as
  // ended.
  std::size_t paren = stat.rfind(") ");
  return paren == std::string::npos || stat.compare(paren + 2, 1, "Z") == 0;
}

// Reads stdout and stderr together until both reach end of file, so a child that fills one pipe
// cannot stall while the parent waits on the other. At end of file or on a read error a descriptor
// is closed and set to -1, which poll ignores, so the loop goes on with the other.
void drain(int out_fd, int err_fd, RunResult& result) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  int open_count = 2;
  char chunk[65536];
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) {
      // An interrupted poll is retried; any other poll error ends the reading.
      if (errno == EINTR) continue;
      break;
    }
    for (int k = 0; k < 2; ++k) {
      // POLLHUP and POLLERR also lead to a read, whose 0 or -1 result then closes that side.
      if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t got = read(fds[k].fd, chunk, sizeof chunk);
      if (got <= 0) {
        close(fds[k].fd);
        fds[k].fd = -1;
        --open_count;
      } else {
        (k == 0 ? result.out : result.err).append(chunk, static_cast<std::size_t>(got));
      }
    }
  }
}

}  // namespace

bool running_as_root() { return geteuid() == 0; }

namespace {

constexpr uid_t kNobody = 65534;

// Groups go first and gid before uid, because once setuid gives up root the process can no longer
// change them; the chain stops at the first call that fails.
bool drop_to_nobody() { return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0; }

// A copy of a program in a directory of its own that any user can enter,
// made once per program and test process and removed by that process alone
// (a forked child that ends through exit() must not take it away).
class NobodyBinary {
 public:
  explicit NobodyBinary(const std::string& binary)
      : name_(std::filesystem::path(binary).filename().string()) {
    std::filesystem::copy_file(binary, dir_.file(name_));
    // Mode 0755 on the copy and on its directory lets uid 65534 enter the directory and run the
    // file.
    std::filesystem::permissions(dir_.file(name_), std::filesystem::perms(0755));
    std::filesystem::permissions(dir_.path(), std::filesystem::perms(0755));
  }
  ~NobodyBinary() {
    // owner_ is set at construction, so in a forked child getpid() differs and release() keeps
    // ~TempDir from deleting the copy.
    if (getpid() != owner_) dir_.release();
  }
  std::string path() const { return dir_.file(name_); }
  const std::string& directory() const { return dir_.path(); }

 private:
  pid_t owner_ = getpid();
  std::string name_;
  TempDir dir_;
};

const NobodyBinary& nobody_binary(const std::string& binary = CORVANE_BINARY) {
  // One copy per binary path, made on first request; entries are never erased, so returned
  // references stay valid for the life of the process.
  static std::map<std::string, std::unique_ptr<NobodyBinary>> copies;
  std::unique_ptr<NobodyBinary>& copy = copies[binary];
  if (!copy) copy = std::make_unique<NobodyBinary>(binary);
  return *copy;
}

// Tells on standard error which directory uid 65534 cannot enter.
bool nobody_reaches(const std::string& directory) {
  // access() checks with the real uid, which after drop_to_nobody is 65534.
  if (access(directory.c_str(), X_OK) == 0) return true;
  std::string why = "uid 65534 cannot enter " + directory + " (" + std::strerror(errno) +
                    "); set TMPDIR to a directory that every user can enter\n";
  ssize_t ignored = write(STDERR_FILENO, why.data(), why.size());
  (void)ignored;
  return false;
}

}  // namespace

std::string unprivileged_run_unavailable() {
  // Without root no drop is attempted, so nothing stands in the way and empty text is returned.
  if (!running_as_root()) return "";
  // Probed once per process: a child tries the drop and exits 0 on success, and the resulting
  // reason is kept in a static.
  static const std::string why = [] {
    RunResult probe = run_in_child([] { _exit(drop_to_nobody() ? 0 : 1); });
    return probe.exit_status == 0 ? std::string()
                                  : std::string("uid/gid 65534 cannot be taken on this machine");
  }();
  return why;
}

namespace {

struct Child {
  pid_t pid;
  int out_fd;
  int err_fd;
};

// Forks a child whose standard output and error go to pipes; the child runs
// `body`, which must not return.
Child spawn(const std::function<void()>& body) {
  int out_pipe[2], err_pipe[2];
  // O_CLOEXEC keeps the pipe ends from reaching the exec'd program; the copies that dup2 makes on
  // 1 and 2 do not carry the flag, so only those survive exec.
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    body();
    _exit(253);  // the body was expected to end the process
  }
  // The parent closes its write ends so that drain sees end of file once the child has closed its
  // own.
  close(out_pipe[1]);
  close(err_pipe[1]);
  return {pid, out_pipe[0], err_pipe[0]};
}

// Reads the child's output to its end and waits for it.
RunResult collect(const Child& child) {
  RunResult result;
  // Output is read to its end before waiting, since a child blocked on a full pipe would never
  // exit.
  drain(child.out_fd, child.err_fd, result);
  int status = 0;
  struct rusage usage = {};
  // Retries only on EINTR; ru_maxrss is reported in kilobytes on Linux, matching max_rss_kb.
  while (wait4(child.pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.max_rss_kb = usage.ru_maxrss;
  // After a normal wait only one of these applies; the other field keeps its default of -1 or 0.
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace

RunResult run_corvane(const std::string& directory, const RunOptions& options) {
  bool drop = options.unprivileged && running_as_root();
  // nobody_binary() is first called here in the parent, so the copy belongs to the test process;
  // in the child the call returns the same entry.
  std::string binary = drop ? nobody_binary().path() : std::string(CORVANE_BINARY);
  Child child = spawn([&] {
    // Standard input comes from /dev/null, so a run that reads input sees end of file at once.
    int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, STDIN_FILENO);
    // The distinct exit codes 250, 251, 249 and 252 let a test tell from exit_status which setup
    // step in the child failed.
    if (chdir(directory.c_str()) != 0) _exit(250);
    if (drop) {
      if (!drop_to_nobody()) _exit(251);
      // Checked after the drop, so access() tests both directories as uid 65534 reaches them; the
      // reason goes to the captured standard error.
      if (!nobody_reaches(directory) || !nobody_reaches(nobody_binary().directory())) _exit(249);
    }
    sigset_t none;
    sigemptyset(&none);
    // The signal mask and the SIGXFSZ disposition survive exec, so both are reset here to give the
    // binary a known start whatever the test runner had set.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGXFSZ, SIG_DFL);
    std::vector<std::string> words = test_wrapper();
    words.push_back(binary);
    words.insert(words.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char*> command;
    for (std::string& word : words) command.push_back(word.data());
    command.push_back(nullptr);
    execvp(command[0], command.data());
    _exit(252);
  });
  std::thread signaller;
  if (options.send_signal) {
    // options and directory are captured by reference; they outlive the thread because it is
    // joined before run_corvane returns.
    signaller = std::thread([pid = child.pid, &options, &directory] {
      // The interrupt watcher is up before the run opens its first file. (Not
      // a count of threads: an emulator such as qemu adds threads of its own.)
      for (int k = 0; k < 500 && !holds_file_in(pid, directory) && !ended(pid); ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      // Then waits either for the caller's condition, checked every 2 ms and cut short if the
      // child ends, or for the fixed delay.
      if (options.signal_when) {
        while (!options.signal_when() && !ended(pid)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(options.signal_delay_ms));
      }
      kill(pid, options.send_signal);
    });
  }
  // collect runs on this thread while the signaller waits, so output keeps being drained during
  // the wait.
  RunResult result = collect(child);
  if (signaller.joinable()) signaller.join();
  return result;
}

std::vector<std::string> test_wrapper() {
  std::vector<std::string> words;
  // An unset variable reads as empty text and gives no words; splitting is at any white space, so
  // "valgrind -q" gives two words and no word can contain a blank.
  std::istringstream wrapper(std::getenv("CORVANE_TEST_WRAPPER") ? std::getenv("CORVANE_TEST_WRAPPER") : "");
  for (std::string word; wrapper >> word;) words.push_back(word);
  return words;
}

std::string binary_for_nobody(const std::string& binary) { return nobody_binary(binary).path(); }

// spawn then collect: the body runs in the child with its output piped back to the parent.
RunResult run_in_child(const std::function<void()>& body) { return collect(spawn(body)); }

// _exit skips atexit handlers and static destructors, so the child ends without running TempDir
// cleanup or flushing inherited stdio buffers.
void end_child(int status) { _exit(status); }

}  // namespace corvane::testing
