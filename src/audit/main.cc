// corvane-audit: reads a run directory as corvane would and reports what a
// run combines, skips, drops and misaligns, and whether the day files are
// whole. Changes nothing; writes its report to standard output and, when
// asked, a page to a file that is none of its inputs.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "audit/audit.h"
#include "audit/export_feed.h"
#include "audit/exports/csv_export.h"
#include "audit/exports/netcdf_export.h"
#include "audit/output/output_file.h"
#include "audit/picture.h"
#include "audit/picture_map.h"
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

// "corvane-audit VERSION at TIME: the command line", for the exports' history.
std::string history_of(int argc, char** argv) {
  char when[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  if (gmtime_r(&now, &utc) != nullptr) std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &utc);
  std::string history = std::string(when) + " corvane-audit " + CORVANE_VERSION + ":";
  for (int k = 0; k < argc; ++k) {
    history += ' ';
    history += argv[k];
  }
  return history;
}

// The files an option writes to, named from where the audit was started.
struct Written {
  std::string option;
  std::string name;
  std::unique_ptr<corvane::audit::OutputFile> file;
};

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
  std::string netcdf;
  std::string csv;
  std::string position_text;
  std::string cruise_id;
  std::string names_text;
  app.add_option("--netcdf", netcdf,
                 "Also write every day line of the cruise, in order, to FILE as CF NetCDF (netCDF-4), with UTC "
                 "times and a quality flag on each line")
      ->type_name("FILE");
  app.add_option("--csv", csv, "Also write every day line of the cruise, in order, to FILE as CSV")->type_name("FILE");
  app.add_option("--position", position_text,
                 "The primary fields (from 2) that hold latitude and longitude as ddmm.mmmm, each followed by its "
                 "hemisphere field: the exports carry lat and lon and the page a map of the track")
      ->type_name("LAT,LON");
  app.add_option("--cruise-id", cruise_id, "The cruise's name in the exports (default: the run directory's name)")
      ->type_name("ID");
  app.add_option("--names", names_text,
                 "Other names for the three values in the exports (default: heading,course,speed); they then "
                 "carry no units or standard names")
      ->type_name("HEADING,COURSE,SPEED");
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

  std::optional<corvane::audit::PositionFields> position;
  if (!position_text.empty()) {
    position = corvane::audit::parse_position_fields(position_text);
    if (!position)
      return refuse("--position '" + position_text + "': give two primary field numbers from 2 to 60, as LAT,LON");
  }
  corvane::audit::exports::ValueNames names;
  if (!names_text.empty()) {
    std::string why;
    const std::optional<corvane::audit::exports::ValueNames> given = corvane::audit::parse_value_names(names_text, &why);
    if (!given) return refuse("--names '" + names_text + "': " + why);
    names = *given;
  }
  if (!netcdf.empty() && !corvane::audit::exports::netcdf_export_available())
    return refuse("--netcdf: this corvane-audit was built without NetCDF");

  // All named from where the audit was started, before it moves into the run directory.
  std::error_code error;
  const std::filesystem::path run_directory = std::filesystem::absolute(directory, error).lexically_normal();
  const std::string page_name = html.empty() ? std::string() : std::filesystem::absolute(html, error).string();
  std::vector<Written> exports;
  for (const auto& [option, name] : {std::pair{"--netcdf", &netcdf}, std::pair{"--csv", &csv}}) {
    if (name->empty()) continue;
    const std::string absolute = std::filesystem::absolute(*name, error).lexically_normal().string();
    const std::string html_absolute = std::filesystem::path(page_name).lexically_normal().string();
    if (absolute == html_absolute || (!exports.empty() && exports.front().name == absolute))
      return refuse(std::string(option) + " " + *name + ": another option writes to that file");
    exports.push_back({option, absolute, nullptr});
  }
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
  for (Written& written : exports) {
    std::string why;
    written.file = corvane::audit::OutputFile::open(written.name, written.option,
                                                    {(run_directory / "ship.inp").string()}, guard, &why);
    if (!written.file) return refuse(why);
  }

  corvane::audit::TextSink text(stdout);
  corvane::audit::JsonSink json_sink(stdout);
  std::vector<corvane::audit::Sink*> sinks = {json ? static_cast<corvane::audit::Sink*>(&json_sink) : &text};
  std::unique_ptr<corvane::audit::CruisePicture> picture;
  if (page) {
    picture = std::make_unique<corvane::audit::CruisePicture>(page->stream());
    sinks.push_back(picture.get());
  }
  const std::filesystem::path shown = run_directory.has_filename() ? run_directory : run_directory.parent_path();
  std::vector<std::unique_ptr<corvane::audit::exports::ExportSink>> writers;
  std::vector<corvane::audit::exports::ExportSink*> writer_list;
  for (Written& written : exports) {
    // Fed on the feed's thread while the pass goes on; the NetCDF file
    // compresses its chunks on a further thread of its own.
    if (written.option == std::string("--netcdf")) {
      // The library opens the file by name; it goes in place like the others.
      writers.push_back(std::make_unique<corvane::audit::exports::NetcdfExport>(written.file->temporary_path()));
    } else {
      writers.push_back(std::make_unique<corvane::audit::exports::CsvExport>(written.file->stream()));
    }
    writer_list.push_back(writers.back().get());
  }
  // The page's map of the track: fed like the exports, never failing.
  std::unique_ptr<corvane::audit::TrackMap> track;
  if (picture && position) {
    track = std::make_unique<corvane::audit::TrackMap>();
    picture->show_track(&track->track());
    writer_list.push_back(track.get());
  }
  std::unique_ptr<corvane::audit::ExportFeed> feed;
  if (!writer_list.empty()) {
    corvane::audit::exports::ExportMetadata metadata;
    metadata.cruise_id = cruise_id.empty() ? shown.filename().string() : cruise_id;
    metadata.title = "Cruise " + metadata.cruise_id + ": combined navigation and heading, one record per day line";
    metadata.history = history_of(argc, argv);
    metadata.source = "corvane day files, with the lines of the hourly files they come from, by corvane-audit";
    metadata.names = names;
    feed = std::make_unique<corvane::audit::ExportFeed>(std::move(metadata), options.max_skew_s, position,
                                                        writer_list);
    // Each export goes in place as soon as it is whole, beside the others'
    // finishing; the pass, which the guard watches, is over by then.
    for (std::size_t k = 0; k < exports.size(); ++k) {
      corvane::audit::OutputFile* file = exports[k].file.get();
      feed->set_commit(k, [file, &guard](std::string* why) { return file->commit(guard, why); });
    }
    // The feed makes its records on a thread of its own: the page, which
    // draws the track, finishes after it.
    sinks.insert(track ? sinks.end() - 1 : sinks.end(), feed.get());
  }
  const auto written_index = [&sinks](const corvane::audit::Sink* sink) {
    return static_cast<std::size_t>(std::find(sinks.begin(), sinks.end(), sink) - sinks.begin());
  };
  corvane::audit::InspectHost host(corvane::host(), &guard);
  const corvane::audit::Outcome outcome =
      corvane::audit::audit_current_directory(options, host, sinks, shown.string());
  if (!outcome.written[0]) {
    const int failure = json ? json_sink.failure() : text.failure();
    return refuse(std::string("cannot write the report to standard output: ") +
                  std::strerror(failure != 0 ? failure : EIO));
  }
  if (page) {
    std::string why;
    if (!outcome.written[written_index(picture.get())]) {
      return refuse("cannot write --html " + page->target() + ": " +
                    std::strerror(picture->failure() != 0 ? picture->failure() : EIO) + "; nothing written");
    }
    if (!page->commit(guard, &why)) return refuse(why);
  }
  const bool feed_written = feed && outcome.written[written_index(feed.get())];
  for (std::size_t k = 0; k < exports.size(); ++k) {
    std::string why;
    if (!feed_written) {
      const corvane::audit::exports::ExportOutcome& failure = feed->failure(k);
      if (failure) return refuse("cannot write " + exports[k].option + " " + exports[k].file->target() + ": " +
                                 failure->message + "; nothing written");
    }
    if (feed && feed->commit_tried(k)) {
      if (feed->commit_failure(k)) return refuse(*feed->commit_failure(k));
      continue;
    }
    if (!exports[k].file->commit(guard, &why)) return refuse(why);
  }
  return corvane::audit::exit_status(outcome);
}
