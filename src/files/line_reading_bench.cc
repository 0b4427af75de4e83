#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "files/connection-inl.h"
#include "files/padded_line.h"

namespace corvane {
namespace {

// An hourly file of the usual shape: a header line and `lines` data lines of
// 70 to 90 characters ended by CR LF, in a fresh directory.
class HourlyFile {
 public:
  explicit HourlyFile(int lines) {
    char pattern[] = "/tmp/corvane-bench-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    directory_ = pattern;
    path_ = directory_ + "/gps2410000.p01";
    std::string bytes = "NAV   24 00:00 day 100 nav logger v2.3 UTC\r\n";
    for (int k = 0; k < lines; ++k) {
      char line[128];
      int n = std::snprintf(line, sizeof line, "%02d%05d,5419.%04d,N,01008.%04d,E,1,%02d,%.1f,%.1f,1.0,19.0,M,-24.5,M,",
                            k * 60 / lines, (k * 900) % 60000, k % 10000, (k * 7) % 10000, 6 + k % 7,
                            10.0 + (k % 31) * 0.1, (k * 13 % 3600) * 0.1);
      bytes.append(line, static_cast<std::size_t>(n));
      bytes.append(static_cast<std::size_t>(k % 14), '0');  // 70 to 90 characters in all
      bytes += ",0000*1F\r\n";
    }
    std::FILE* out = std::fopen(path_.c_str(), "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0)
      std::abort();
  }
  ~HourlyFile() {
    unlink(path_.c_str());
    rmdir(directory_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string directory_;
  std::string path_;
};

// Opens connection 1 on `file` again, outside the timing, once it has run out.
void start_over(benchmark::State& state, const HourlyFile& file) {
  state.PauseTiming();
  close_connection(1);
  open_connection(1, file.path(), OpenStatus::old, Recovery::none);
  state.ResumeTiming();
}

// One data line into a 90-byte field: block reads of the file, the line found
// and copied. The file is opened again (outside the timing) when it runs out.
void BM_ReadTextLine(benchmark::State& state) {
  HourlyFile file(4000);
  char field[90];
  open_connection(1, file.path(), OpenStatus::old, Recovery::none);
  for (auto _ : state) {
    if (read_text_line(1, field, sizeof field, Recovery::returned) != ReadResult::line) {
      start_over(state, file);
      continue;
    }
    benchmark::DoNotOptimize(field);
  }
  close_connection(1);
}

// The same line as the pair loop reads it: into a padded field, with the
// marks of its commas, through a slot looked up once.
void BM_ReadMarkedLine(benchmark::State& state) {
  HourlyFile file(4000);
  char field[kPaddedFieldRoom];
  ByteMarks marks;
  open_connection(1, file.path(), OpenStatus::old, Recovery::none);
  Connection& slot = *connection_slot(1);
  for (auto _ : state) {
    if (read_marked_line(slot, 1, field, 90, ',', 90, &marks, Recovery::returned) != ReadResult::line) {
      start_over(state, file);
      continue;
    }
    benchmark::DoNotOptimize(field);
    benchmark::DoNotOptimize(marks);
  }
  close_connection(1);
}

// Bytes in memory handed out in blocks, over and over: the line buffer's
// own work without the system calls.
class RepeatedBytes final : public ByteSource {
 public:
  explicit RepeatedBytes(std::string bytes) : bytes_(std::move(bytes)) {}
  long read(char* into, std::size_t count, std::uint32_t*) override {
    if (offset_ == bytes_.size()) offset_ = 0;
    count = std::min(count, bytes_.size() - offset_);
    bytes_.copy(into, count, offset_);
    offset_ += count;
    return static_cast<long>(count);
  }

 private:
  std::string bytes_;
  std::size_t offset_ = 0;
};

std::string hourly_bytes() {
  std::string bytes;
  for (int k = 0; k < 4000; ++k) {
    char line[128];
    const int n = std::snprintf(line, sizeof line,
                                "%02d%05d,5419.%04d,N,01008.%04d,E,1,%02d,%.1f,%.1f,1.0,19.0,M,-24.5,M,", k * 60 / 4000,
                                (k * 900) % 60000, k % 10000, (k * 7) % 10000, 6 + k % 7, 10.0 + (k % 31) * 0.1,
                                (k * 13 % 3600) * 0.1);
    bytes.append(line, static_cast<std::size_t>(n));
    bytes.append(static_cast<std::size_t>(k % 14), '0');
    bytes += ",0000*1F\r\n";
  }
  return bytes;
}

// One line into a 90-byte field, from bytes in memory.
void BM_NextLineToFieldInMemory(benchmark::State& state) {
  static char first_block[kFirstBlock];
  RepeatedBytes source(hourly_bytes());
  LineBuffer buffer;
  buffer.reset(first_block);
  char field[90];
  std::uint32_t error = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(next_line_to_field(buffer, source, field, sizeof field, &error));
    benchmark::DoNotOptimize(field);
  }
  buffer.reset(first_block);
}

// The same into a padded field, with the marks of its commas.
void BM_NextLineToPaddedFieldInMemory(benchmark::State& state) {
  static char first_block[kFirstBlock];
  RepeatedBytes source(hourly_bytes());
  LineBuffer buffer;
  buffer.reset(first_block);
  char field[kPaddedFieldRoom];
  ByteMarks marks;
  std::uint32_t error = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(next_line_to_padded_field(buffer, source, field, 90, ',', &marks, &error));
    benchmark::DoNotOptimize(field);
    benchmark::DoNotOptimize(marks);
  }
  buffer.reset(first_block);
}

BENCHMARK(BM_ReadTextLine);
BENCHMARK(BM_NextLineToFieldInMemory);
BENCHMARK(BM_NextLineToPaddedFieldInMemory);
BENCHMARK(BM_ReadMarkedLine);

}  // namespace
}  // namespace corvane
