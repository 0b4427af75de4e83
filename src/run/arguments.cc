/*
 * Matches the whole argument list against --help and --version and prints the answer to out. Any
 * other list gets one usage line on err. The returned status shows whether the answer reached its
 * stream.
 */
#include "run/arguments.h"

#include <cstring>

#ifndef CORVANE_VERSION
// Builds that leave CORVANE_VERSION undefined still compile, and --version prints this word
// instead.
#define CORVANE_VERSION "unknown"
#endif

namespace corvane {
namespace {

#if defined(_WIN32)
constexpr const char* kManual = "corvane.txt, beside corvane.exe";
// Text that --help shows to explain how a failed run's exit status is formed on this platform.
constexpr const char* kStatuses = "0xC0000000 + the condition number";
#else
constexpr const char* kManual = "man corvane";
constexpr const char* kStatuses = "the condition number";
#endif

}  // namespace

int answer_arguments(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    const bool written = std::fprintf(out, "corvane %s\nLicence: MIT (the file LICENSE)\n", CORVANE_VERSION) > 0;
    // Both the print and the flush must succeed, so an output error that appears only at flush
    // still gives kUnwrittenStatus.
    return written && std::fflush(out) == 0 ? 0 : kUnwrittenStatus;
  }
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    const bool written = std::fprintf(out,
                 "Usage: corvane\n"
                 "       corvane --help | --version\n"
                 "\n"
                 "Run it with no arguments in a cruise directory. It reads the settings file\n"
                 "ship.inp there (primary prefix, secondary prefix, first and last day, year),\n"
                 "the hourly files PREFIX + YYDDDHH + .p01 (primary) and .p02 (secondary), and\n"
                 "writes one day file shipYYDDD.dat per day into that directory. A normal run\n"
                 "prints nothing and ends with status 0; a failure prints one line on standard\n"
                 "error and ends with %s.\n"
                 "\n"
                 "Manual: %s\n",
                 kStatuses, kManual) > 0;
    return written && std::fflush(out) == 0 ? 0 : kUnwrittenStatus;
  }
  // With more than two entries in argv, no argument is named. Otherwise argc is 2, so argv[1]
  // exists and is the unknown argument; this relies on argc > 1.
  if (argc > 2)
    std::fputs("corvane: too many arguments; usage: corvane [--help | --version]\n", err);
  else
    std::fprintf(err, "corvane: unknown argument '%s'; usage: corvane [--help | --version]\n", argv[1]);
  // The usage status is returned whether or not this line reached err.
  std::fflush(err);
  return kUsageStatus;
}

}  // namespace corvane
