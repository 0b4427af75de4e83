// The NetCDF export's texts from the input: value names (through the
// --names reading, or straight), title, history, source, cruise id, the
// settings files and prefixes (some added after the first records), with or
// without a position. The export either fails with a message and leaves no
// file open, or writes a file that the netCDF library opens again with the
// same texts and every record.
#include <fuzzer/FuzzedDataProvider.h>
#include <netcdf.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audit/export_feed.h"
#include "audit/exports/netcdf_export.h"
#include "harness.h"

using namespace corvane;
using namespace corvane::audit;
using namespace corvane::fuzz;

namespace {

// The directory is named with "netcdf" on the first call and shared by every input.
const std::string& scratch() { return scratch_directory("netcdf"); }

void check(int status, const char* what) {
  // Any netCDF error while reading the file back is a finding, with the library's own message.
  if (status != NC_NOERR) finding("cannot read the written file back:", std::string(what) + ": " + nc_strerror(status));
}

// A text attribute (of a variable or NC_GLOBAL) must hold exactly `wanted`.
void expect_text(int file, int variable, const char* name, const std::string& wanted) {
  nc_type type = NC_NAT;
  std::size_t length = 0;
  // The length is the number of characters, so `text` is sized exactly to it and the comparison
  // includes the last byte.
  check(nc_inq_att(file, variable, name, &type, &length), name);
  if (type != NC_CHAR) finding("attribute is not text:", name);
  std::string text(length, '\0');
  check(nc_get_att_text(file, variable, name, text.data()), name);
  if (text != wanted) finding("attribute text differs:", name);
}

// A string-list attribute must hold exactly `wanted`.
void expect_strings(int file, const char* name, const std::vector<std::string>& wanted) {
  nc_type type = NC_NAT;
  std::size_t length = 0;
  check(nc_inq_att(file, NC_GLOBAL, name, &type, &length), name);
  // Both the type and the count must match before any element is compared.
  if (type != NC_STRING || length != wanted.size()) finding("string list differs in kind or length:", name);
  std::vector<char*> texts(length);
  // The library allocates each string; nc_free_string below releases them.
  check(nc_get_att_string(file, NC_GLOBAL, name, texts.data()), name);
  for (std::size_t k = 0; k < length; ++k) {
    if (texts[k] == nullptr || wanted[k] != texts[k]) finding("string list differs:", name);
  }
  nc_free_string(length, texts.data());
}

exports::SettingsRun consume_run(FuzzedDataProvider& provider) {
  exports::SettingsRun run;
  run.settings_file = provider.ConsumeRandomLengthString(64);
  run.primary_prefix = provider.ConsumeRandomLengthString(100);
  run.secondary_prefix = provider.ConsumeRandomLengthString(100);
  run.year = provider.ConsumeIntegralInRange(0, 99);
  // The first and last days are drawn separately, so `last_day` can come before `first_day`.
  run.first_day = provider.ConsumeIntegralInRange(1, 366);
  run.last_day = provider.ConsumeIntegralInRange(1, 366);
  return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  exports::ExportMetadata metadata;
  const std::string names_text = provider.ConsumeRandomLengthString(80);
  if (provider.ConsumeBool()) {
    // As the option gives them; refused names never reach the file.
    std::string why;
    // A refused parse leaves `metadata.names` at its default.
    const std::optional<exports::ValueNames> names = parse_value_names(names_text, &why);
    if (!names && why.empty()) finding("names refused without a reason");
    if (names) metadata.names = *names;
  } else {
    // Three raw texts, which may be empty or hold any byte, go to the export without the option's
    // checks.
    metadata.names = {names_text, provider.ConsumeRandomLengthString(20), provider.ConsumeRandomLengthString(20)};
  }
  metadata.title = provider.ConsumeRandomLengthString(200);
  metadata.history = provider.ConsumeRandomLengthString(400);
  metadata.source = provider.ConsumeRandomLengthString(100);
  metadata.date_created = provider.ConsumeRandomLengthString(40);
  metadata.cruise_id = provider.ConsumeRandomLengthString(64);
  metadata.with_position = provider.ConsumeBool();
  const int first_runs = provider.ConsumeIntegralInRange(0, 3);
  for (int k = 0; k < first_runs; ++k) metadata.runs.push_back(consume_run(provider));
  // A copy of the first runs; runs added later are appended to it, so it lists every run in the
  // order the export received them.
  std::vector<exports::SettingsRun> runs = metadata.runs;

  const std::string path = scratch() + "/cruise.nc";
  std::size_t records = 0;
  exports::ExportOutcome outcome;
  {
    exports::NetcdfExport netcdf(path, 3);
    outcome = netcdf.begin(metadata);
    const int later_runs = provider.ConsumeIntegralInRange(0, 2);
    // A set `outcome` is a failure and stops the loop; pass 0 writes records before any later run,
    // and each later pass first adds a run.
    for (int k = 0; !outcome && k < later_runs + 1; ++k) {
      if (k > 0) {
        runs.push_back(consume_run(provider));
        netcdf.add_run(runs.back());
      }
      const int count = provider.ConsumeIntegralInRange(0, 4);
      for (int n = 0; !outcome && n < count; ++n) {
        exports::ExportRecord record;
        record.run_year = 24;
        record.time = exports::UtcInstant{provider.ConsumeIntegral<std::int32_t>()};
        record.secondary_time = exports::UtcInstant{provider.ConsumeIntegral<std::int32_t>()};
        record.heading = exports::Tenths{provider.ConsumeIntegral<std::int32_t>()};
        record.day_file = "ship24001.dat";
        record.day = 1;
        // Numbered from 1 by the records accepted so far.
        record.day_file_line = static_cast<std::int64_t>(records) + 1;
        if (metadata.with_position) record.latitude = provider.ConsumeFloatingPoint<double>();
        outcome = netcdf.record(record);
        // Only accepted records are counted; the count must match each value's dimension length
        // below.
        if (!outcome) ++records;
      }
    }
    // finish runs only when nothing has failed.
    if (!outcome) outcome = netcdf.finish();
  }
  if (outcome) {
    // A failure must carry a message, and its partial file is removed before the next input.
    if (outcome->message.empty()) finding("a failure without a message");
    std::filesystem::remove(path);
    return 0;
  }

  int file = -1;
  check(nc_open(path.c_str(), NC_NOWRITE, &file), "nc_open");
  expect_text(file, NC_GLOBAL, "Conventions", "CF-1.8, ACDD-1.3");
  expect_text(file, NC_GLOBAL, "title", metadata.title);
  expect_text(file, NC_GLOBAL, "history", metadata.history);
  expect_text(file, NC_GLOBAL, "source", metadata.source);
  // An empty date or cruise id is not checked, as the file need not hold that attribute.
  if (!metadata.date_created.empty()) expect_text(file, NC_GLOBAL, "date_created", metadata.date_created);
  if (!metadata.cruise_id.empty()) expect_text(file, NC_GLOBAL, "id", metadata.cruise_id);
  if (!runs.empty()) {
    std::vector<std::string> settings_files, primary_prefixes, secondary_prefixes;
    for (const exports::SettingsRun& run : runs) {
      settings_files.push_back(run.settings_file);
      primary_prefixes.push_back(run.primary_prefix);
      secondary_prefixes.push_back(run.secondary_prefix);
    }
    expect_strings(file, "settings_files", settings_files);
    expect_strings(file, "primary_prefixes", primary_prefixes);
    expect_strings(file, "secondary_prefixes", secondary_prefixes);
  }
  const exports::ValueNames& names = metadata.names;
  // Each value name must name a variable whose dimension length equals the number of accepted
  // records.
  for (const std::string* name : {&names.heading, &names.course, &names.speed}) {
    int variable = -1;
    check(nc_inq_varid(file, name->c_str(), &variable), "a value's variable");
    std::size_t length = 0;
    int dimension = -1;
    check(nc_inq_vardimid(file, variable, &dimension), "a value's dimension");
    check(nc_inq_dimlen(file, dimension, &length), "a value's length");
    if (length != records) finding("records lost or added");
    // Units are checked only for names where `usual()` holds: "knot" for speed, "degree"
    // otherwise.
    if (names.usual()) expect_text(file, variable, "units", *name == "speed" ? "knot" : "degree");
  }
  if (metadata.with_position) {
    int trajectory = -1;
    check(nc_inq_varid(file, "trajectory", &trajectory), "trajectory");
    char* cruise = nullptr;
    // The library allocates the string; it is freed after the comparison.
    check(nc_get_var_string(file, trajectory, &cruise), "trajectory");
    if (cruise == nullptr || metadata.cruise_id != cruise) finding("trajectory differs from the cruise id");
    nc_free_string(1, &cruise);
  }
  check(nc_close(file), "nc_close");
  // Removed so the next input writes a new file.
  std::filesystem::remove(path);
  return 0;
}
