// corvane's own work per record pair, without the system calls: a whole hour
// of 4000 pairs read from files held in memory and written to a sink that
// keeps only the last line. What a machine with a cheap write(2) would add to
// its I/O floor per day line.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "combine/hour.h"
#include "files/connection.h"
#include "files/run_end.h"
#include "test_host.h"

namespace corvane {
namespace {

// A primary line shaped like the bench cruise's (bench/make_run.py).
std::string primary_line(int k) {
  char line[128];
  const int n = std::snprintf(line, sizeof line,
                              "%02d%05d,5419.%04d,N,01008.%04d,E,1,%02d,%.1f,%.1f,1.0,19.0,M,-24.5,M,%0*d,0000*1F",
                              k * 60 / 4000, (k * 900) % 60000, k % 10000, (k * 7) % 10000, 6 + k % 7,
                              10.0 + (k % 31) * 0.1, (k * 13 % 3600) * 0.1, 1 + k % 12, k % 10);
  return std::string(line, static_cast<std::size_t>(n));
}

std::string secondary_line(int k) {
  char line[128];
  const int n = std::snprintf(line, sizeof line, "%02d%05d,%.1f,T,+1.46,-1.12,+1.493,HEHDT,GYRO-1,OK,090.3,ROT,9858",
                              k * 60 / 4000, (k * 900 + 120) % 60000, (k * 17 % 3600) * 0.1);
  return std::string(line, static_cast<std::size_t>(n));
}

std::string hour_file(const char* header, std::string (*line)(int)) {
  std::string bytes = std::string(header) + "\r\n";
  for (int k = 0; k < kPairLimit; ++k) bytes += line(k) + "\r\n";
  return bytes;
}

// The in-memory host, with day lines going nowhere but a 44-byte buffer.
class SinkHost : public TestHost {
 public:
  std::uint32_t write_line(FileHandle, const char* bytes, std::size_t count) override {
    std::memcpy(last_, bytes, count < sizeof last_ ? count : sizeof last_);
    benchmark::ClobberMemory();
    return 0;
  }

 private:
  char last_[64];
};

void BM_ProcessHourInMemory(benchmark::State& state) {
  // As in the program: the guards rely on the host's process-wide barrier
  // where it has one, instead of a fence each.
  prepare_for_second_thread();
  SinkHost sink;
  ScopedHost in_place(&sink);
  const std::string primary = hour_file("NAV   24 07:00 day 100", primary_line);
  const std::string secondary = hour_file("HDG   24 07:00 day 100", secondary_line);
  open_connection(kDayConnection, "ship24100.dat", OpenStatus::unknown, Recovery::none);
  PairingState pairing = {};
  for (auto _ : state) {
    state.PauseTiming();
    sink.add("gps2410007.p01", primary);
    sink.add("hdg2410007.p02", secondary);
    open_connection(kPrimaryConnection, "gps2410007.p01", OpenStatus::old, Recovery::none);
    open_connection(kSecondaryConnection, "hdg2410007.p02", OpenStatus::old, Recovery::none);
    state.ResumeTiming();
    const HourResult result = process_hour(pairing, 100, nullptr);
    if (result.pairs != kPairLimit) state.SkipWithError("the hour did not pair all its records");
    state.PauseTiming();
    close_connection(kPrimaryConnection);
    close_connection(kSecondaryConnection);
    state.ResumeTiming();
  }
  close_connection(kDayConnection);
  state.SetItemsProcessed(state.iterations() * kPairLimit);
  state.counters["time_per_pair"] = benchmark::Counter(static_cast<double>(state.iterations()) * kPairLimit,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ProcessHourInMemory)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane
