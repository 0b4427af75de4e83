#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>

#include "fields/numeric_input.h"

namespace corvane {
namespace {

FieldWindow window_of(std::string_view text) { return {text.data(), static_cast<std::int32_t>(text.size())}; }

void BM_ReadRealField(benchmark::State& state, std::string_view text) {
  FieldWindow window = window_of(text);
  for (auto _ : state) {
    benchmark::DoNotOptimize(window);
    benchmark::DoNotOptimize(read_real_field(window, 6, 1));
  }
}

void BM_ReadIntegerField(benchmark::State& state, std::string_view text, int width) {
  FieldWindow window = window_of(text);
  for (auto _ : state) {
    benchmark::DoNotOptimize(window);
    benchmark::DoNotOptimize(read_integer_field(window, width));
  }
}

BENCHMARK_CAPTURE(BM_ReadRealField, blanks_12_5, std::string_view("  12.5"));
BENCHMARK_CAPTURE(BM_ReadRealField, minus_3_2, std::string_view("-3.2"));
BENCHMARK_CAPTURE(BM_ReadRealField, implied_12345, std::string_view("12345"));
BENCHMARK_CAPTURE(BM_ReadRealField, exponent_1_5E2, std::string_view("1.5E2"));
BENCHMARK_CAPTURE(BM_ReadIntegerField, width5_12345, std::string_view("12345"), 5);
BENCHMARK_CAPTURE(BM_ReadIntegerField, width2_07, std::string_view("07"), 2);

}  // namespace
}  // namespace corvane
