// corvane-audit: reads a run directory as corvane would and reports what a
// run combines, skips, drops and misaligns, and whether the day files are
// whole. Changes nothing; writes its report to standard output and, when
// asked, a page to a file that is none of its inputs.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "audit/audit.h"
#include "audit/output/output_file.h"
#include "audit/picture.h"
#include "audit/sinks/escape.h"
#include "audit/sinks/json_sink.h"
#include "audit/sinks/text_sink.h"
#include "files/host.h"

#ifndef CORVANE_VERSION
#define CORVANE_VERSION "unknown"
#endif

namespace {

constexpr double kLargestSkew = 3600;

// One line on standard error, "corvane-audit: " first; status 2.
int refuse(std::string message) {
  for (char& c : message) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  while (!message.empty() && message.back() == ' ') message.pop_back();
  message = "corvane-audit: " + corvane::audit::printable(message) + "\n";
  std::fputs(message.c_str(), stderr);
  return 2;
}

// A number of seconds from 0 to 3600, written out whole.
bool parse_skew(const std::string& text, double* seconds) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, *seconds);
  return error == std::errc() && stop == end && std::isfinite(*seconds) && *seconds >= 0 && *seconds <= kLargestSkew;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe or a file-size limit is a write error to report, not the end of the process.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  CLI::App app{"Reports what corvane would combine, skip, drop and misalign in a run directory, and whether its "
               "day files hold exactly the lines of that run. Changes nothing.",
               "corvane-audit"};
  std::string directory = ".";
  std::string skew_text = "1";
  bool json = false;
  std::string html;
  app.add_option("--dir", directory, "The run directory, where ship.inp is (default: the current one)");
  std::vector<std::string> settings_files;
  app.add_option("--settings", settings_files,
                 "A settings file of the cruise, relative to --dir; give one per run of corvane, in order "
                 "(default: ship.inp)")
      ->type_name("FILE")
      ->take_all();
  app.add_option("--max-skew", skew_text,
                 "The largest difference in seconds between a pair's time stamps that counts as aligned, from 0 "
                 "to 3600 (default: 1)")
      ->type_name("SECONDS");
  app.add_flag("--json", json, "One JSON document instead of the text report");
  app.add_option("--html", html,
                 "Also write a picture of the cruise to FILE: one self-contained HTML page (the report on "
                 "standard output stays as it is). FILE may not be a file the audit reads, nor a directory")
      ->type_name("FILE");
  app.set_version_flag("--version", std::string("corvane-audit ") + CORVANE_VERSION + "\nLicence: MIT (the file LICENSE)");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help and --version end here too, with status 0.
    if (error.get_exit_code() == 0) return app.exit(error);
    return refuse(std::string(error.what()) + " (see --help)");
  }
  corvane::audit::Options options;
  if (!parse_skew(skew_text, &options.max_skew_s))
    return refuse("--max-skew '" + skew_text + "': give a number of seconds from 0 to 3600");
  if (!settings_files.empty()) options.settings_files = settings_files;

  // Both named from where the audit was started, before it moves into the run directory.
  std::error_code error;
  const std::filesystem::path run_directory = std::filesystem::absolute(directory, error).lexically_normal();
  const std::string page_name = html.empty() ? std::string() : std::filesystem::absolute(html, error).string();
  if (::chdir(directory.c_str()) != 0)
    return refuse("cannot use the directory " + directory + ": " + std::strerror(errno));

  corvane::audit::InputGuard guard;
  std::unique_ptr<corvane::audit::OutputFile> page;
  if (!html.empty()) {
    std::string why;
    std::vector<std::string> inputs;
    for (const std::string& file : options.settings_files) inputs.push_back((run_directory / file).string());
    page = corvane::audit::OutputFile::open(page_name, "--html", inputs, guard, &why);
    if (!page) return refuse(why);
  }

  corvane::audit::TextSink text(stdout);
  corvane::audit::JsonSink json_sink(stdout);
  std::vector<corvane::audit::Sink*> sinks = {json ? static_cast<corvane::audit::Sink*>(&json_sink) : &text};
  std::unique_ptr<corvane::audit::CruisePicture> picture;
  if (page) {
    picture = std::make_unique<corvane::audit::CruisePicture>(page->stream());
    sinks.push_back(picture.get());
  }
  corvane::audit::InspectHost host(corvane::host(), &guard);
  const std::filesystem::path shown = run_directory.has_filename() ? run_directory : run_directory.parent_path();
  const corvane::audit::Outcome outcome =
      corvane::audit::audit_current_directory(options, host, sinks, shown.string());
  if (!outcome.written[0]) {
    const int failure = json ? json_sink.failure() : text.failure();
    return refuse(std::string("cannot write the report to standard output: ") +
                  std::strerror(failure != 0 ? failure : EIO));
  }
  if (page) {
    std::string why;
    if (!outcome.written[1]) {
      return refuse("cannot write --html " + page->target() + ": " +
                    std::strerror(picture->failure() != 0 ? picture->failure() : EIO) + "; nothing written");
    }
    if (!page->commit(guard, &why)) return refuse(why);
  }
  return corvane::audit::exit_status(outcome);
}
