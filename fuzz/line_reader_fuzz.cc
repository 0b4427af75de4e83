// Line reading: arbitrary file bytes in arbitrary read sizes, every line
// compared with the model of the reading rules, in a field of any length or
// whole.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "harness.h"

using namespace corvane;
using namespace corvane::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TestHost& host = memory_host();
  FuzzedDataProvider provider(data, size);
  std::size_t field_length = provider.ConsumeIntegralInRange<std::size_t>(1, 300);
  std::uint32_t whole_lines = provider.ConsumeIntegral<std::uint32_t>();  // bit k: line k read whole
  ReadPlan plan = consume_plan(provider, 20000);
  std::string bytes = provider.ConsumeRemainingBytesAsString();
  host.add("in.p01", bytes, plan);

  LineModel model(bytes, plan);
  run_input({kEndOfFileDuringRead}, [&] {
    if (open_connection(1, "in.p01", OpenStatus::old, Recovery::returned) != 0) finding("open failed");
    std::string field(field_length, '?');
    for (std::size_t k = 0;; ++k) {
      std::string expected;
      bool line = model.next(&expected);
      if (whole_lines >> (k % 32) & 1) {
        std::string_view got = read_whole_line(1);  // at the end of the file: condition 24
        if (!line) finding("whole line read past the end of the file");
        if (got != expected) finding("whole line differs", std::to_string(k));
        continue;
      }
      ReadResult result = read_text_line(1, field.data(), field_length, Recovery::returned);
      if ((result == ReadResult::line) != line) finding("end of file differs", std::to_string(k));
      if (!line) break;
      expected.resize(field_length, ' ');
      if (field != expected) finding("field differs", std::to_string(k));
    }
  });

  // With whole reads the model must give the lines of the file itself.
  if (plan.empty()) {
    LineModel again(bytes, plan);
    std::vector<std::string> lines;
    std::string line;
    while (again.next(&line)) lines.push_back(line);
    if (lines != whole_file_lines(bytes)) finding("model differs from the whole file's lines");
  }
  return 0;
}
