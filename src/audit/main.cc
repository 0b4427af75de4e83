// corvane-audit: reads a run directory as corvane would and reports what a
// run combines, skips, drops and misaligns, and whether the day files are
// whole. Changes nothing; writes only to standard output.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "audit/audit.h"
#include "audit/picture.h"
#include "audit/render.h"

#ifndef CORVANE_VERSION
#define CORVANE_VERSION "unknown"
#endif

int main(int argc, char** argv) {
  // Output past the file-size limit fails (status 2) instead of killing the audit.
  std::signal(SIGXFSZ, SIG_IGN);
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
  std::string html;
  app.add_option("--html", html,
                 "Also write a picture of the cruise to FILE: one self-contained HTML page (the report on "
                 "standard output stays as it is)")
      ->type_name("FILE");
  app.set_version_flag("--version", std::string("corvane-audit ") + CORVANE_VERSION + "\nLicence: MIT (the file LICENSE)");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help and --version end here too, with status 0.
    const int status = app.exit(error);
    return status == 0 ? 0 : 2;
  }
  // Both named from where the audit was started, before it moves into the run directory.
  std::error_code error;
  const std::filesystem::path run_directory = std::filesystem::absolute(directory, error);
  const std::filesystem::path html_file = html.empty() ? std::filesystem::path() : std::filesystem::absolute(html, error);
  if (::chdir(directory.c_str()) != 0) {
    std::fprintf(stderr, "corvane-audit: cannot use the directory %s\n", directory.c_str());
    return 2;
  }
  corvane::audit::CruisePicture picture;
  if (!html.empty()) options.picture = &picture;
  const corvane::audit::Report report = corvane::audit::audit_current_directory(options);
  bool written;
  if (json) {
    written = corvane::audit::write_json(report, stdout);
  } else {
    const std::string text = corvane::audit::render_text(report);
    written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  }
  if (!written || std::fflush(stdout) != 0) return 2;
  if (!html.empty()) {
    std::ofstream page(html_file, std::ios::binary | std::ios::trunc);
    const std::filesystem::path shown = run_directory.lexically_normal();
    if (page) picture.render(page, report, (shown.has_filename() ? shown : shown.parent_path()).string());
    page.close();
    if (!page) {
      std::fprintf(stderr, "corvane-audit: cannot write the page %s\n", html_file.c_str());
      return 2;
    }
  }
  return corvane::audit::exit_status(report);
}
