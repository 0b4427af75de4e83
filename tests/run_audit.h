// Runs the real corvane-audit binary on a run directory, for the audit's
// end-to-end tests (POSIX only, like the audit).
#ifndef CORVANE_TESTS_RUN_AUDIT_H_
#define CORVANE_TESTS_RUN_AUDIT_H_

#include <functional>
#include <string>
#include <vector>

#include "run_corvane.h"

namespace corvane::testing {

// `binary --dir directory options...` in a child, under CORVANE_TEST_WRAPPER
// when it is set; `before` runs in the child first. A run that has not ended
// after 60 s is ended by SIGALRM, so that a hang fails the test at once.
RunResult run_audit_binary(const std::string& binary, const std::string& directory,
                           const std::vector<std::string>& options, const std::function<void()>& before = {});

#ifdef CORVANE_AUDIT_BINARY
inline RunResult run_audit(const std::string& directory, const std::vector<std::string>& options = {},
                           const std::function<void()>& before = {},
                           const std::string& binary = CORVANE_AUDIT_BINARY) {
  return run_audit_binary(binary, directory, options, before);
}
#endif

}  // namespace corvane::testing

#endif  // CORVANE_TESTS_RUN_AUDIT_H_
