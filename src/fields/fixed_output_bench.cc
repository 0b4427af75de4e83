/*
 * Times format_fixed alone for the day line's two shapes: (10, 6) on values from 1 to 366, and (6,
 * 1) on values from -999 to 9999. It then times composing a five-field line into an OutputLine,
 * once kept in memory and once ended onto connection 3. Every benchmark draws its 4096 values
 * before the timed loop, so drawing them is not measured.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "fields/fixed_output.h"
#include "fields/output_line.h"
#include "files/connection.h"

namespace corvane {
namespace {

// Values of the kind a day line carries: time stamps and field values.
std::vector<double> samples(double low, double high) {
  // A fixed seed gives every run the same 4096 values.
  std::mt19937_64 random(99);
  std::uniform_real_distribution<double> value(low, high);
  std::vector<double> all(4096);
  for (double& x : all) x = value(random);
  return all;
}

void format_field(benchmark::State& state, int width, int decimals, double low, double high) {
  std::vector<double> values = samples(low, high);
  char out[16];
  std::size_t i = 0;
  for (auto _ : state) {
    // The mask 4095 cycles through all 4096 values, and out has room for the widest shape's 10
    // chars.
    benchmark::DoNotOptimize(format_fixed(values[i++ & 4095], width, decimals, out));
    benchmark::ClobberMemory();
  }
}

void BM_FormatTimeStamp(benchmark::State& state) { format_field(state, 10, 6, 1.0, 366.0); }
void BM_FormatValue(benchmark::State& state) { format_field(state, 6, 1, -999.0, 9999.0); }

void compose(OutputLine& line, const double* v) {
  line.put_fixed(v[0], 10, 6);
  line.skip_positions(1);
  line.put_fixed(v[1], 10, 6);
  line.skip_positions(1);
  for (int k = 2; k < 5; ++k) {
    line.put_fixed(v[k], 6, 1);
    line.skip_positions(1);
  }
}

void BM_ComposeDayLine(benchmark::State& state) {
  std::vector<double> values = samples(-999.0, 999.0);
  std::size_t i = 0;
  for (auto _ : state) {
    OutputLine line = begin_line(3);
    // Each line takes five consecutive values, and 800 lines of five use the first 4000 of the
    // 4096.
    compose(line, &values[(i++ % 800) * 5]);
    benchmark::DoNotOptimize(line.text().data());
    benchmark::ClobberMemory();
  }
}

// The same, ended and written to /dev/null: one write(2) per line.
void BM_WriteDayLine(benchmark::State& state) {
  // Each ended line goes to connection 3, which is open on /dev/null for the whole loop.
  open_connection(3, "/dev/null", OpenStatus::unknown, Recovery::none);
  std::vector<double> values = samples(-999.0, 999.0);
  std::size_t i = 0;
  for (auto _ : state) {
    OutputLine line = begin_line(3);
    compose(line, &values[(i++ % 800) * 5]);
    line.end_line();
  }
  close_connection(3);
}

BENCHMARK(BM_FormatTimeStamp);
BENCHMARK(BM_FormatValue);
BENCHMARK(BM_ComposeDayLine);
BENCHMARK(BM_WriteDayLine);

}  // namespace
}  // namespace corvane
