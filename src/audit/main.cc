// corvane-audit: reads a run directory as corvane would and reports what a
// run combines, skips, drops and misaligns, and whether the day files are
// whole. Changes nothing; writes only to standard output.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "audit/audit.h"
#include "audit/render.h"

#ifndef CORVANE_VERSION
#define CORVANE_VERSION "unknown"
#endif

int main(int argc, char** argv) {
  CLI::App app{"Reports what corvane would combine, skip, drop and misalign in a run directory, and whether its "
               "day files hold exactly the lines of that run. Changes nothing.",
               "corvane-audit"};
  std::string directory = ".";
  corvane::audit::Options options;
  bool json = false;
  app.add_option("--dir", directory, "The run directory, where ship.inp is (default: the current one)");
  app.add_option("--max-skew", options.max_skew_s,
                 "The largest difference in seconds between a pair's time stamps that counts as aligned")
      ->check(CLI::NonNegativeNumber)
      ->capture_default_str();
  app.add_flag("--json", json, "One JSON document instead of the text report");
  app.set_version_flag("--version", std::string("corvane-audit ") + CORVANE_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help and --version end here too, with status 0.
    const int status = app.exit(error);
    return status == 0 ? 0 : 2;
  }
  if (::chdir(directory.c_str()) != 0) {
    std::fprintf(stderr, "corvane-audit: cannot use the directory %s\n", directory.c_str());
    return 2;
  }
  const corvane::audit::Report report = corvane::audit::audit_current_directory(options);
  const std::string out = json ? corvane::audit::render_json(report) : corvane::audit::render_text(report);
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) return 2;
  return corvane::audit::exit_status(report);
}
