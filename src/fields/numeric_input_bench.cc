/*
 * Times the field readers on fixed texts with Google Benchmark. read_real_field and
 * read_integer_field read straight from a literal, while the value field cases first copy their
 * text into a 90-byte line of '7's. The texts cover the usual short field, blanks, a minus, an
 * implied decimal and an exponent, so each path of the readers is timed.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "fields/numeric_input.h"

namespace corvane {
namespace {

FieldWindow window_of(std::string_view text) { return {text.data(), static_cast<std::int32_t>(text.size())}; }

void BM_ReadRealField(benchmark::State& state, std::string_view text) {
  FieldWindow window = window_of(text);
  for (auto _ : state) {
    // Hiding the window from the optimizer on each pass keeps the read from being computed once
    // and hoisted out of the loop.
    benchmark::DoNotOptimize(window);
    benchmark::DoNotOptimize(read_real_field(window, 6, 1));
  }
}

// A value field of a record line, as the pair loop reads it: in a line, past column 8.
void BM_ReadValueField(benchmark::State& state, std::string_view text) {
  // Placing the field at index 20 meets read_value_field's precondition that the 5 bytes before a
  // window are readable; the '7's around it are digits the field must not take.
  std::array<char, 90> line;
  line.fill('7');
  std::copy(text.begin(), text.end(), line.begin() + 20);
  FieldWindow window = {line.data() + 20, static_cast<std::int32_t>(text.size())};
  for (auto _ : state) {
    benchmark::DoNotOptimize(window);
    benchmark::DoNotOptimize(read_value_field(window, 6));
  }
}

// The primary line's two value fields at once, as the pair loop reads them.
void BM_ReadValueFields(benchmark::State& state, std::string_view first, std::string_view second) {
  std::array<char, 90> line;
  line.fill('7');
  std::copy(first.begin(), first.end(), line.begin() + 20);
  // The second field starts 20 bytes after the first, so a first text of up to 20 characters
  // leaves it intact.
  std::copy(second.begin(), second.end(), line.begin() + 40);
  FieldWindow windows[2] = {{line.data() + 20, static_cast<std::int32_t>(first.size())},
                            {line.data() + 40, static_cast<std::int32_t>(second.size())}};
  for (auto _ : state) {
    benchmark::DoNotOptimize(windows);
    benchmark::DoNotOptimize(read_value_fields(windows[0], windows[1]));
  }
}

void BM_ReadIntegerField(benchmark::State& state, std::string_view text, int width) {
  FieldWindow window = window_of(text);
  for (auto _ : state) {
    benchmark::DoNotOptimize(window);
    benchmark::DoNotOptimize(read_integer_field(window, width));
  }
}

BENCHMARK_CAPTURE(BM_ReadRealField, course_271_0, std::string_view("271.0"));
BENCHMARK_CAPTURE(BM_ReadRealField, blanks_12_5, std::string_view("  12.5"));
BENCHMARK_CAPTURE(BM_ReadRealField, minus_3_2, std::string_view("-3.2"));
BENCHMARK_CAPTURE(BM_ReadRealField, minus_4_5, std::string_view(" -4.5"));
// No point, so one decimal is implied: the plain decimal reader gives 12345 / 10 = 1234.5.
BENCHMARK_CAPTURE(BM_ReadRealField, implied_12345, std::string_view("12345"));
BENCHMARK_CAPTURE(BM_ReadRealField, exponent_1_5E2, std::string_view("1.5E2"));
BENCHMARK_CAPTURE(BM_ReadValueField, course_271_0, std::string_view("271.0"));
BENCHMARK_CAPTURE(BM_ReadValueField, blanks_12_5, std::string_view("  12.5"));
BENCHMARK_CAPTURE(BM_ReadValueField, minus_3_2, std::string_view("-3.2"));
BENCHMARK_CAPTURE(BM_ReadValueField, minus_4_5, std::string_view(" -4.5"));
// Byte 6 holds '4', not the point, so this field leaves the inline path for the general reader.
BENCHMARK_CAPTURE(BM_ReadValueField, implied_12345, std::string_view("12345"));
BENCHMARK_CAPTURE(BM_ReadValueFields, course_271_0_and_1_7, std::string_view("271.0"), std::string_view("1.7"));
BENCHMARK_CAPTURE(BM_ReadValueFields, blanks_12_5_and_minus_3_2, std::string_view("  12.5"),
                  std::string_view("-3.2"));
BENCHMARK_CAPTURE(BM_ReadIntegerField, width5_12345, std::string_view("12345"), 5);
// Width 2 with only digits takes read_integer_field's inline loop: 0 * 10 + 7 = 7.
BENCHMARK_CAPTURE(BM_ReadIntegerField, width2_07, std::string_view("07"), 2);

}  // namespace
}  // namespace corvane
