// What corvane does with its command line: nothing to run the job; --help and
// --version answer and end; anything else is a usage error. None of them opens
// a file.
#ifndef CORVANE_RUN_ARGUMENTS_H_
#define CORVANE_RUN_ARGUMENTS_H_

#include <cstdio>

namespace corvane {

// Exit status of a command line that corvane does not know.
inline constexpr int kUsageStatus = 2;
// Exit status when the usage or the version cannot be written.
inline constexpr int kUnwrittenStatus = 1;

// Answers a command line with arguments (argc > 1): prints the usage or the
// version to `out` and returns 0 (kUnwrittenStatus when it cannot be written), or one line of usage error to `err` and
// returns kUsageStatus.
int answer_arguments(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace corvane

#endif  // CORVANE_RUN_ARGUMENTS_H_
