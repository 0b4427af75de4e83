#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "combine/hour.h"
#include "combine/stream_record.h"
#include "combine/time_stamp.h"
#include "combine/usual_pair-inl.h"
#include "fields/numeric_input.h"
#include "files/connection-inl.h"

namespace corvane {
namespace {

// Data lines of the usual shapes, 70 to 90 characters.
std::string primary_text(int k) {
  char line[128];
  int n = std::snprintf(line, sizeof line, "%02d%05d,5419.%04d,N,01008.%04d,E,1,%02d,%.1f,%.1f,1.0,19.0,M,-24.5,M,%0*d,0000*1F",
                        k * 60 / 4000, (k * 900) % 60000, k % 10000, (k * 7) % 10000, 6 + k % 7,
                        10.0 + (k % 31) * 0.1, (k * 13 % 3600) * 0.1, 1 + k % 12, k % 10);
  return std::string(line, static_cast<std::size_t>(n));
}

std::string secondary_text(int k) {
  char line[128];
  int n = std::snprintf(line, sizeof line, "%02d%05d,%.1f,T,+1.46,-1.12,+1.493,HEHDT,GYRO-1,OK,090.3,ROT,9858,T+28.9C%s",
                        k * 60 / 4000, (k * 900 + 120) % 60000, (k * 17 % 3600) * 0.1,
                        std::string(static_cast<std::size_t>(k % 16), '-').c_str());
  return std::string(line, static_cast<std::size_t>(n));
}

// A field as the line reader leaves it: the first 90 bytes, blank-filled.
std::array<char, kRecordLength> as_field(const std::string& text) {
  std::array<char, kRecordLength> field;
  field.fill(' ');
  std::memcpy(field.data(), text.data(), std::min(text.size(), field.size()));
  return field;
}

// The fields of one record pair, as each pair is taken apart: both time
// stamps, the primary values in fields 8 and 9, the secondary one in field 2.
void BM_ReadRecordPairFields(benchmark::State& state) {
  std::vector<std::array<char, kRecordLength>> primary, secondary;
  for (int k = 0; k < 256; ++k) {
    primary.push_back(as_field(primary_text(k * 15)));
    secondary.push_back(as_field(secondary_text(k * 15)));
  }
  const HeaderTime header{7, 0, true};
  const double start = hour_start(100, header.hour);  // once per hour, as the pair loop does
  CommaTable commas{};
  std::size_t i = 0;
  for (auto _ : state) {
    const char* p = primary[i & 255].data();
    const char* s = secondary[i & 255].data();
    ++i;
    RecordTime pt = read_record_time(p);
    RecordTime st = read_record_time(s);
    benchmark::DoNotOptimize(stamp_in_hour(start, header.minute + pt.minute_offset, pt.milliseconds));
    benchmark::DoNotOptimize(stamp_in_hour(start, header.minute + st.minute_offset, st.milliseconds));
    scan_commas(p, commas);
    benchmark::DoNotOptimize(read_real_field(comma_field_window(p, commas, 7)));
    benchmark::DoNotOptimize(read_real_field(comma_field_window(p, commas, 8)));
    scan_commas(s, commas);
    benchmark::DoNotOptimize(read_real_field(comma_field_window(s, commas, 1)));
  }
}

// The same as the pair loop takes a pair apart: the comma bits as the line
// read gives them, both stamps, the windows and the three values in one pass
// (read_usual_pair; every pair here is a usual one).
void BM_ReadRecordPairFieldsFromMarks(benchmark::State& state) {
  std::vector<std::array<char, kRecordLength>> primary, secondary;
  std::vector<LineCommas> primary_commas, secondary_commas;
  for (int k = 0; k < 256; ++k) {
    primary.push_back(as_field(primary_text(k * 15)));
    secondary.push_back(as_field(secondary_text(k * 15)));
    primary_commas.push_back(find_commas(primary.back().data()));
    secondary_commas.push_back(find_commas(secondary.back().data()));
  }
  const HourStamps hour = {hour_start(100, 7), hour_start(100, 7), 0, 0};
  CommaTable commas{};
  CommaPrefix prefix;
  std::size_t i = 0;
  for (auto _ : state) {
    const std::size_t k = i++ & 255;
    DayValues values;
    if (!read_usual_pair(primary[k].data(), primary_commas[k], secondary[k].data(), secondary_commas[k], hour, commas,
                         prefix, values)) {
      state.SkipWithError("not a usual pair");
      break;
    }
    benchmark::DoNotOptimize(values);
  }
}

// Columns 1-7 of a data line: the minute offset and the milliseconds.
void BM_ReadRecordTime(benchmark::State& state) {
  std::vector<std::array<char, kRecordLength>> primary;
  for (int k = 0; k < 256; ++k) primary.push_back(as_field(primary_text(k * 15)));
  std::size_t i = 0;
  for (auto _ : state) {
    const RecordTime time = read_record_time(primary[i++ & 255].data());
    benchmark::DoNotOptimize(time);
  }
}

// A directory holding one hour of both streams, 4000 records each.
class HourFiles {
 public:
  HourFiles() {
    char pattern[] = "/tmp/corvane-bench-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    directory_ = pattern;
    write(primary(), "NAV   24 07:00 day 100 nav logger v2.3 UTC", primary_text);
    write(secondary(), "HDG   24 07:00 day 100 hdg logger v2.3 UTC", secondary_text);
  }
  ~HourFiles() {
    unlink(primary().c_str());
    unlink(secondary().c_str());
    rmdir(directory_.c_str());
  }
  std::string primary() const { return directory_ + "/gps2410007.p01"; }
  std::string secondary() const { return directory_ + "/hdg2410007.p02"; }

 private:
  static void write(const std::string& path, const char* header, std::string (*line)(int)) {
    std::string bytes = std::string(header) + "\r\n";
    for (int k = 0; k < 4000; ++k) bytes += line(k) + "\r\n";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0)
      std::abort();
  }
  std::string directory_;
};

// A whole hour of 4000 pairs: lines read from both files, fields taken apart,
// day lines composed and written one write(2) each, to /dev/null. Reported
// per pair; the opens are outside the timing.
void BM_ProcessHour(benchmark::State& state) {
  HourFiles files;
  open_connection(kDayConnection, "/dev/null", OpenStatus::unknown, Recovery::none);
  PairingState pairing = {};
  for (auto _ : state) {
    state.PauseTiming();
    open_connection(kPrimaryConnection, files.primary(), OpenStatus::old, Recovery::none);
    open_connection(kSecondaryConnection, files.secondary(), OpenStatus::old, Recovery::none);
    state.ResumeTiming();
    process_hour(pairing, 100, nullptr);
    state.PauseTiming();
    close_connection(kPrimaryConnection);
    close_connection(kSecondaryConnection);
    state.ResumeTiming();
  }
  close_connection(kDayConnection);
  state.SetItemsProcessed(state.iterations() * 4000);
  state.counters["time_per_pair"] = benchmark::Counter(static_cast<double>(state.iterations()) * 4000,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ReadRecordPairFields);
BENCHMARK(BM_ReadRecordPairFieldsFromMarks);
BENCHMARK(BM_ReadRecordTime);
BENCHMARK(BM_ProcessHour)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane
