#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "combine/day_line-inl.h"
#include "files/connection.h"

namespace corvane {
namespace {

// Five values a line of the day line's kinds: two time stamps, three values.
std::vector<double> day_values() {
  std::mt19937_64 random(99);
  std::uniform_real_distribution<double> time(1.0, 366.0);
  std::uniform_real_distribution<double> value(-999.0, 9999.0);
  std::vector<double> all(800 * 5);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i % 5 < 2 ? time(random) : value(random);
  return all;
}

// The 44 bytes of a line composed in one image.
void BM_DayLineImage(benchmark::State& state) {
  const std::vector<double> values = day_values();
  char out[kDayImageRoom];
  std::size_t i = 0;
  for (auto _ : state) {
    const double* v = &values[(i++ % 800) * 5];
    benchmark::DoNotOptimize(compose_day_image(out, {v[0], v[1], v[2], v[3], v[4]}));
    benchmark::DoNotOptimize(out);  // the stores stay
    benchmark::ClobberMemory();
  }
}

// write_day_line to /dev/null: the image and its one write(2).
void BM_WriteDayLineImage(benchmark::State& state) {
  open_connection(3, "/dev/null", OpenStatus::unknown, Recovery::none);
  const std::vector<double> values = day_values();
  std::size_t i = 0;
  for (auto _ : state) {
    const double* v = &values[(i++ % 800) * 5];
    write_day_line({v[0], v[1], v[2], v[3], v[4]});
  }
  close_connection(3);
}

BENCHMARK(BM_DayLineImage);
BENCHMARK(BM_WriteDayLineImage);

}  // namespace
}  // namespace corvane
