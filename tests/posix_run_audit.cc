/*
 * Forks a child that execs `binary --dir directory options...`, behind any test wrapper words, and
 * returns its output and exit status through run_in_child.
 */
#include <unistd.h>

#include <cstdlib>

#include "run_audit.h"

namespace corvane::testing {

RunResult run_audit_binary(const std::string& binary, const std::string& directory,
                           const std::vector<std::string>& options, const std::function<void()>& before) {
  return run_in_child([&] {
    if (before) before();
    std::vector<std::string> words = test_wrapper();
    words.insert(words.end(), {binary, "--dir", directory});
    words.insert(words.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // The pending alarm survives execvp, so a run still going after 60 s is ended by SIGALRM.
    alarm(60);
    execvp(argv[0], argv.data());
    std::abort();
  });
}

}  // namespace corvane::testing
