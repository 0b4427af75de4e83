#include "audit/exports/netcdf_export.h"

#include <netcdf.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "audit/exports/heap_reuse.h"
#include "audit/exports/netcdf_file.h"
#include "audit/exports/utc_time.h"
#include "audit/exports/write_back.h"

namespace corvane::audit::exports {

namespace {

// Level 1 costs least for its size here (with the bytes shuffled where that
// pays, see Bytes).
constexpr int kDeflateLevel = 1;
constexpr double kFill = NC_FILL_DOUBLE;
constexpr int kIntFill = NC_FILL_INT;
constexpr double kTenth = 0.1;  // the values' scale_factor: they are whole tenths
constexpr const char* kTimeUnits = "milliseconds since 1970-01-01 00:00:00";
// Full chunks that may wait for the writer: while it makes the file at the
// start, the records go on gathering (about 50 ms of the pass at 16 chunks
// of 8192 records, 6 MB).
constexpr std::size_t kWaitingChunks = 16;

// The first failure of a sequence of library calls; later calls are skipped
// by the callers that look at ok().
struct Calls {
  ExportOutcome failure;
  bool ok() const { return !failure; }
  bool operator()(int status, std::string_view what) {
    if (!failure) failure = netcdf_outcome(status, what);
    return ok();
  }
};

struct Variables {
  int time = -1;
  int secondary_time = -1;
  int heading = -1;
  int course = -1;
  int speed = -1;
  int quality_flag = -1;
  int year = -1;
  int day = -1;
  int day_file_line = -1;
  int primary_line = -1;
  int secondary_line = -1;
  int lat = -1;
  int lon = -1;
};

// The records gathered since the last write: an array per variable with
// room for a chunk, filled up to `count` (no column grows as it fills).
struct Columns {
  std::size_t count = 0;
  std::size_t room = 0;
  std::unique_ptr<long long[]> time, secondary_time;
  std::unique_ptr<int[]> heading, course, speed;  // tenths
  std::unique_ptr<double[]> lat, lon;
  std::unique_ptr<unsigned char[]> quality_flag;
  std::unique_ptr<short[]> year;
  std::unique_ptr<int[]> day, day_file_line, primary_line, secondary_line;

  void make_room(std::size_t records, bool with_position) {
    if (room >= records) return;
    room = records;
    for (auto* column : {&time, &secondary_time}) *column = std::make_unique_for_overwrite<long long[]>(records);
    for (auto* column : {&heading, &course, &speed, &day, &day_file_line, &primary_line, &secondary_line}) {
      *column = std::make_unique_for_overwrite<int[]>(records);
    }
    if (with_position) {
      for (auto* column : {&lat, &lon}) *column = std::make_unique_for_overwrite<double[]>(records);
    }
    quality_flag = std::make_unique_for_overwrite<unsigned char[]>(records);
    year = std::make_unique_for_overwrite<short[]>(records);
  }

  void clear() { count = 0; }
};

void put_text(Calls& calls, int file, int variable, const char* name, std::string_view text) {
  if (!calls.ok()) return;
  calls(nc_put_att_text(file, variable, name, text.size(), text.data()),
        std::string("cannot write the attribute ") + name);
}

// The variable's layout: chunks of `chunk` records, compressed.
struct Layout {
  int file;
  int dimension;
  std::size_t chunk;
};

// Whether a variable's bytes are shuffled before compressing (each byte of
// the values together): it pays where values vary in their low bytes only;
// a value the same over a day file repeats as it is.
enum class Bytes { shuffled, as_they_are };

int define(Calls& calls, const Layout& layout, const char* name, nc_type type, const char* long_name,
           Bytes bytes = Bytes::shuffled) {
  const int file = layout.file;
  int id = -1;
  if (!calls(nc_def_var(file, name, type, 1, &layout.dimension, &id), std::string("cannot define ") + name)) {
    return id;
  }
  calls(nc_def_var_chunking(file, id, NC_CHUNKED, &layout.chunk), name);
  calls(nc_def_var_deflate(file, id, bytes == Bytes::shuffled ? 1 : 0, 1, kDeflateLevel), name);
  // Every record is written: chunks need no filling first.
  calls(nc_def_var_fill(file, id, NC_NOFILL, nullptr), name);
  // No cache: the records go out a whole chunk at a time, which the library
  // then compresses and writes at once, on the thread that hands it over,
  // rather than when the file is closed. Memory stays flat however long the cruise.
  calls(nc_set_var_chunk_cache(file, id, 1, 1, 1.0f), name);
  put_text(calls, file, id, "long_name", long_name);
  return id;
}

int define_double(Calls& calls, const Layout& layout, const char* name, const char* long_name) {
  const int id = define(calls, layout, name, NC_DOUBLE, long_name);
  calls(nc_put_att_double(layout.file, id, "_FillValue", NC_DOUBLE, 1, &kFill), name);
  return id;
}

// Whole milliseconds as 64-bit integers, without a _FillValue: so they decode
// exactly, where a double of milliseconds (or seconds), or integers that
// readers mask for a fill value, decode a few nanoseconds off.
int define_time(Calls& calls, const Layout& layout, const char* name, const char* long_name) {
  const int file = layout.file;
  const int id = define(calls, layout, name, NC_INT64, long_name);
  put_text(calls, file, id, "standard_name", "time");
  put_text(calls, file, id, "units", kTimeUnits);
  put_text(calls, file, id, "calendar", "standard");
  return id;
}

int define_int(Calls& calls, const Layout& layout, const char* name, const char* long_name,
               Bytes bytes = Bytes::shuffled) {
  const int id = define(calls, layout, name, NC_INT, long_name, bytes);
  calls(nc_put_att_int(layout.file, id, "_FillValue", NC_INT, 1, &kIntFill), name);
  return id;
}

// Whole tenths packed as CF does (value = stored * scale_factor): readers
// such as xarray unpack them to doubles, and the missing ones to NaN.
int define_value(Calls& calls, const Layout& layout, const std::string& name, const ValueNames& names,
                 const char* field, const char* units, const char* standard_name, const char* coordinates) {
  const int file = layout.file;
  const int id = define_int(calls, layout, name.c_str(), field);
  calls(nc_put_att_double(file, id, "scale_factor", NC_DOUBLE, 1, &kTenth), "scale_factor");
  if (names.usual()) {
    put_text(calls, file, id, "units", units);
    put_text(calls, file, id, "standard_name", standard_name);
  }
  put_text(calls, file, id, "coordinates", coordinates);
  return id;
}

// A string attribute or variable ends at its first NUL: a text holding one
// would be cut short.
bool fits_string(Calls& calls, std::string_view text, const char* name) {
  if (!calls.ok() || text.find('\0') == std::string_view::npos) return calls.ok();
  calls.failure = ExportError{std::string("cannot write ") + name +
                              ": a text holds a NUL character, which a NetCDF string cannot hold"};
  return false;
}

void put_strings(Calls& calls, int file, const char* name, const std::vector<std::string>& texts) {
  std::vector<const char*> pointers;
  for (const std::string& text : texts) {
    if (!fits_string(calls, text, name)) return;
    pointers.push_back(text.c_str());
  }
  calls(nc_put_att_string(file, NC_GLOBAL, name, pointers.size(), pointers.data()), name);
}

// The settings files and their prefixes, one string each, in the cruise's order.
void put_runs(Calls& calls, int file, const std::vector<SettingsRun>& runs) {
  if (runs.empty()) return;
  std::vector<std::string> settings_files, primary_prefixes, secondary_prefixes;
  for (const SettingsRun& run : runs) {
    settings_files.push_back(run.settings_file);
    primary_prefixes.push_back(run.primary_prefix);
    secondary_prefixes.push_back(run.secondary_prefix);
  }
  put_strings(calls, file, "settings_files", settings_files);
  put_strings(calls, file, "primary_prefixes", primary_prefixes);
  put_strings(calls, file, "secondary_prefixes", secondary_prefixes);
}

std::string now_text() {
  const auto now = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
  return iso_text(UtcInstant{now.time_since_epoch().count()});
}

int clamped_int(std::int64_t value) {
  if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min()) return NC_FILL_INT;
  return static_cast<int>(value);
}

}  // namespace

struct NetcdfExport::State {
  std::string path;
  std::size_t chunk_records;
  NetcdfFile file;
  Variables variables;
  Columns columns;
  bool with_position = false;
  bool begun = false;
  std::size_t written = 0;  // records in the file
  std::optional<UtcInstant> first, last;  // time coverage
  int two_digit_year = -1;  // of the record before, and its year
  short year = NC_FILL_SHORT;
  std::vector<SettingsRun> runs;
  bool more_runs = false;  // runs added after begin: the attributes are written again at the end
  ExportOutcome failure;

  // Full chunks are compressed and written on a thread of the export's own
  // while the caller gathers the next; the library is called by one thread
  // at a time (the thread defines the file first; close after it ends).
  std::thread writer;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Columns> handed;   // full chunks waiting for the writer, in order
  std::vector<Columns> spares;  // ones the writer is done with
  bool closing = false;
  std::atomic<bool> write_failed{false};
  std::optional<GrowingFileWriteBack> write_back;  // after each chunk, on the writer's thread
  ExportOutcome write_failure;  // under mutex

  // On the writer's thread, before the first chunk: the library's set-up and
  // the file's making take a while, and the records gather meanwhile.
  ExportOutcome define(const ExportMetadata& metadata);
  ExportOutcome write_columns(Columns& c);
  ExportOutcome close_with_coverage();
  void hand_over();
  void write_chunks(const ExportMetadata& metadata);
  // Hands on the gathered records, waits for the writer and takes its failure.
  void stop_writer();
};

bool netcdf_export_available() { return true; }

NetcdfExport::NetcdfExport(std::string path, std::size_t chunk_records) : state_(std::make_unique<State>()) {
  state_->path = std::move(path);
  state_->chunk_records = chunk_records == 0 ? 1 : chunk_records;
  prepare_netcdf_library();
}

NetcdfExport::~NetcdfExport() {
  State& s = *state_;
  if (!s.writer.joinable()) return;
  {
    // Ends without writing more: the rest is not wanted.
    const std::lock_guard<std::mutex> lock(s.mutex);
    s.handed.clear();
    s.closing = true;
  }
  s.changed.notify_all();
  s.writer.join();
}

void NetcdfExport::State::hand_over() {
  std::unique_lock<std::mutex> lock(mutex);
  changed.wait(lock, [this] { return handed.size() < kWaitingChunks; });
  handed.push_back(std::move(columns));
  columns = Columns();
  if (!spares.empty()) {
    columns = std::move(spares.back());
    spares.pop_back();
  }
  lock.unlock();
  changed.notify_all();
  columns.clear();
  columns.make_room(chunk_records, with_position);
}

void NetcdfExport::State::write_chunks(const ExportMetadata& metadata) {
  if (ExportOutcome defined = define(metadata)) {
    const std::lock_guard<std::mutex> lock(mutex);
    write_failure = std::move(defined);
    write_failed.store(true, std::memory_order_release);
  } else {
    write_back.emplace(path);
  }
  for (;;) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return !handed.empty() || closing; });
    if (handed.empty()) return;
    Columns chunk = std::move(handed.front());
    handed.pop_front();
    const bool failed = write_failure.has_value();
    lock.unlock();
    changed.notify_all();
    ExportOutcome outcome = failed ? std::nullopt : write_columns(chunk);
    if (!outcome && !failed) write_back->start();
    chunk.clear();
    lock.lock();
    if (outcome && !write_failure) {
      write_failure = std::move(outcome);
      write_failed.store(true, std::memory_order_release);
    }
    spares.push_back(std::move(chunk));
  }
}

void NetcdfExport::State::stop_writer() {
  if (!writer.joinable()) return;
  if (columns.count != 0) hand_over();
  {
    const std::lock_guard<std::mutex> lock(mutex);
    closing = true;
  }
  changed.notify_all();
  writer.join();
  if (write_failure && !failure) failure = std::move(write_failure);
}

ExportOutcome NetcdfExport::State::define(const ExportMetadata& metadata) {
  if (ExportOutcome created = file.create(path)) return created;
  const int id = file.id();
  Calls calls;
  int obs = -1;
  calls(nc_def_dim(id, "obs", NC_UNLIMITED, &obs), "cannot define the record dimension");
  const char* coordinates = with_position ? "time lat lon" : "time";
  const Layout layout{id, obs, chunk_records};

  Variables& v = variables;
  v.time = define_time(calls, layout, "time", "time of the primary record");
  put_text(calls, id, v.time, "axis", "T");
  v.secondary_time = define_time(calls, layout, "secondary_time", "time of the secondary record");
  const ValueNames& names = metadata.names;
  v.heading = define_value(calls, layout, names.heading, names, "secondary field 2", "degree",
                           "platform_orientation", coordinates);
  v.course = define_value(calls, layout, names.course, names, "primary field 9", "degree", "platform_course",
                          coordinates);
  v.speed = define_value(calls, layout, names.speed, names, "primary field 8", "knot", "platform_speed_wrt_ground",
                         coordinates);

  v.quality_flag = exports::define(calls, layout, "quality_flag", NC_UBYTE, "quality flag of the day line");
  put_text(calls, id, v.quality_flag, "standard_name", "quality_flag");
  std::vector<unsigned char> masks;
  for (const QualityBitName& entry : kQualityBits) masks.push_back(entry.bit);
  calls(nc_put_att_uchar(id, v.quality_flag, "flag_masks", NC_UBYTE, masks.size(), masks.data()), "flag_masks");
  put_text(calls, id, v.quality_flag, "flag_meanings", quality_flag_meanings());
  put_text(calls, id, v.quality_flag, "coordinates", coordinates);

  v.year = exports::define(calls, layout, "year", NC_SHORT, "year of the day file's run", Bytes::as_they_are);
  v.day = define_int(calls, layout, "day", "day of the year the day file is named for", Bytes::as_they_are);
  v.day_file_line = define_int(calls, layout, "day_file_line", "line in the day file");
  v.primary_line = define_int(calls, layout, "primary_line", "line of the primary record in its hourly file");
  v.secondary_line =
      define_int(calls, layout, "secondary_line", "line of the secondary record in its hourly file");

  if (with_position) {
    v.lat = define_double(calls, layout, "lat", "latitude");
    put_text(calls, id, v.lat, "standard_name", "latitude");
    put_text(calls, id, v.lat, "units", "degrees_north");
    put_text(calls, id, v.lat, "axis", "Y");
    v.lon = define_double(calls, layout, "lon", "longitude");
    put_text(calls, id, v.lon, "standard_name", "longitude");
    put_text(calls, id, v.lon, "units", "degrees_east");
    put_text(calls, id, v.lon, "axis", "X");
    int trajectory = -1;
    calls(nc_def_var(id, "trajectory", NC_STRING, 0, nullptr, &trajectory), "cannot define trajectory");
    put_text(calls, id, trajectory, "cf_role", "trajectory_id");
    put_text(calls, id, trajectory, "long_name", "cruise");
    put_text(calls, id, NC_GLOBAL, "featureType", "trajectory");
    const char* cruise = metadata.cruise_id.c_str();
    if (fits_string(calls, metadata.cruise_id, "trajectory")) {
      calls(nc_put_var_string(id, trajectory, &cruise), "cannot write trajectory");
    }
  }

  put_text(calls, id, NC_GLOBAL, "Conventions", "CF-1.8, ACDD-1.3");
  put_text(calls, id, NC_GLOBAL, "title", metadata.title);
  put_text(calls, id, NC_GLOBAL, "history", metadata.history);
  put_text(calls, id, NC_GLOBAL, "source", metadata.source);
  put_text(calls, id, NC_GLOBAL, "date_created", metadata.date_created.empty() ? now_text() : metadata.date_created);
  if (!metadata.cruise_id.empty()) put_text(calls, id, NC_GLOBAL, "id", metadata.cruise_id);
  put_runs(calls, id, metadata.runs);
  if (calls.ok()) calls(nc_enddef(id), "cannot define the NetCDF file");
  return calls.failure;
}

ExportOutcome NetcdfExport::begin(const ExportMetadata& metadata) {
  State& s = *state_;
  if (s.failure) return s.failure;
  if (s.begun) return s.failure = ExportError{"the NetCDF export has already begun"};
  s.begun = true;
  keep_freed_heap();
  s.with_position = metadata.with_position;
  s.runs = metadata.runs;
  s.columns.make_room(s.chunk_records, s.with_position);
  s.writer = std::thread([&s, metadata] { s.write_chunks(metadata); });
  return s.failure;
}

ExportOutcome NetcdfExport::record(const ExportRecord& record) {
  State& s = *state_;
  if (s.failure) return s.failure;
  if (!s.begun) return s.failure = ExportError{"a NetCDF record before the export began"};
  if (s.write_failed.load(std::memory_order_acquire)) {
    s.stop_writer();
    return s.failure;
  }
  const std::optional<UtcInstant>& primary = record.time;
  const std::optional<UtcInstant>& secondary = record.secondary_time;
  if (!primary || !secondary) {
    std::string message = "no UTC time for line ";
    message += std::to_string(record.day_file_line);
    message += " of ";
    message += record.day_file;
    if (!year_from_two_digits(record.run_year)) {
      message += " (the run's year ";
      message += std::to_string(record.run_year);
      message += " is not two digits)";
    }
    return s.failure = ExportError{std::move(message)};
  }
  if (!s.first || *primary < *s.first) s.first = primary;
  if (!s.last || *s.last < *primary) s.last = primary;
  if (record.run_year != s.two_digit_year) {
    const std::optional<int> year = year_from_two_digits(record.run_year);
    s.two_digit_year = record.run_year;
    s.year = static_cast<short>(year ? *year : NC_FILL_SHORT);
  }
  Columns& c = s.columns;
  const std::size_t k = c.count;
  c.time[k] = primary->milliseconds;
  c.secondary_time[k] = secondary->milliseconds;
  c.heading[k] = record.heading ? record.heading->count : kIntFill;
  c.course[k] = record.course ? record.course->count : kIntFill;
  c.speed[k] = record.speed ? record.speed->count : kIntFill;
  c.year[k] = s.year;
  c.day[k] = record.day;
  c.day_file_line[k] = clamped_int(record.day_file_line);
  c.primary_line[k] = clamped_int(record.primary_line);
  c.secondary_line[k] = clamped_int(record.secondary_line);
  if (s.with_position) {
    c.lat[k] = record.latitude.value_or(kFill);
    c.lon[k] = record.longitude.value_or(kFill);
  }
  c.quality_flag[k] = record.flags;  // last: a byte's store may alias the columns' pointers
  c.count = k + 1;
  if (c.count >= s.chunk_records) s.hand_over();
  return s.failure;
}

ExportOutcome NetcdfExport::State::write_columns(Columns& c) {
  const std::size_t count = c.count;
  if (count == 0) return std::nullopt;
  const int id = file.id();
  const std::size_t start[] = {written};
  const std::size_t counts[] = {count};
  const Variables& v = variables;
  Calls calls;
  const char* what = "cannot write records to the NetCDF file";
  for (const auto& [variable, values] : {std::pair{v.time, &c.time}, {v.secondary_time, &c.secondary_time}}) {
    if (calls.ok()) calls(nc_put_vara_longlong(id, variable, start, counts, values->get()), what);
  }
  if (calls.ok()) calls(nc_put_vara_uchar(id, v.quality_flag, start, counts, c.quality_flag.get()), what);
  if (calls.ok()) calls(nc_put_vara_short(id, v.year, start, counts, c.year.get()), what);
  for (const auto& [variable, values] : {std::pair{v.heading, &c.heading}, {v.course, &c.course}, {v.speed, &c.speed},
                                         {v.day, &c.day}, {v.day_file_line, &c.day_file_line},
                                         {v.primary_line, &c.primary_line}, {v.secondary_line, &c.secondary_line}}) {
    if (calls.ok()) calls(nc_put_vara_int(id, variable, start, counts, values->get()), what);
  }
  if (with_position) {
    if (calls.ok()) calls(nc_put_vara_double(id, v.lat, start, counts, c.lat.get()), what);
    if (calls.ok()) calls(nc_put_vara_double(id, v.lon, start, counts, c.lon.get()), what);
  }
  written += count;
  c.clear();
  return calls.failure;
}

ExportOutcome NetcdfExport::State::close_with_coverage() {
  const int id = file.id();
  Calls calls;
  if ((first && last) || more_runs) {
    calls(nc_redef(id), "cannot reopen the NetCDF file's definitions");
    if (first && last) {
      put_text(calls, id, NC_GLOBAL, "time_coverage_start", iso_text(*first));
      put_text(calls, id, NC_GLOBAL, "time_coverage_end", iso_text(*last));
    }
    if (more_runs && calls.ok()) put_runs(calls, id, runs);
    if (calls.ok()) calls(nc_enddef(id), "cannot complete the NetCDF file's definitions");
  }
  write_back.reset();
  if (calls.ok()) calls.failure = file.close();
  if (calls.ok()) write_back_now(path);
  return calls.failure;
}

void NetcdfExport::records_end() {
  State& s = *state_;
  if (!s.failure && s.writer.joinable() && s.columns.count != 0) s.hand_over();
}

void NetcdfExport::add_run(const SettingsRun& run) {
  state_->runs.push_back(run);
  state_->more_runs = true;
}

ExportOutcome NetcdfExport::finish() {
  State& s = *state_;
  if (s.failure) return s.failure;
  if (!s.begun) return s.failure = ExportError{"the NetCDF export was not begun"};
  s.stop_writer();
  if (!s.failure) s.failure = s.write_columns(s.columns);
  if (!s.failure) s.failure = s.close_with_coverage();
  return s.failure;
}

}  // namespace corvane::audit::exports
