// The settings file: arbitrary "ship.inp" bytes in arbitrary read sizes.
// A run either gets its settings or ends with end of file (24), a syntax
// error (59) or a conversion error (64).
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "harness.h"
#include "run/settings.h"

using namespace corvane;
using namespace corvane::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TestHost& host = memory_host();
  FuzzedDataProvider provider(data, size);
  ReadPlan plan = consume_plan(provider, 300);
  std::string bytes = provider.ConsumeRemainingBytesAsString();
  host.add("ship.inp", bytes, plan);

  RunSettings settings;
  int condition = run_input({kEndOfFileDuringRead, kSyntaxError, kConversionError},
                            [&] { settings = read_settings(); });
  if (is_connected(1)) finding("settings file left connected");
  if (host.bytes_of("ship.inp") != bytes) finding("settings file changed");
  if (condition != 0) return 0;

  // The prefixes are the first two lines, cut or filled to 100 characters.
  LineModel model(bytes, plan);
  std::string lines[2];
  if (!model.next(&lines[0]) || !model.next(&lines[1])) finding("settings read past the end of the file");
  const char* prefixes[2] = {settings.primary_prefix, settings.secondary_prefix};
  int lengths[2] = {settings.primary_prefix_length, settings.secondary_prefix_length};
  for (int k = 0; k < 2; ++k) {
    std::string expected = lines[k];
    expected.resize(kPrefixLength, ' ');
    if (std::string(prefixes[k], kPrefixLength) != expected) finding("prefix differs", std::to_string(k));
    std::size_t trimmed = expected.find_last_not_of(' ');
    int length = trimmed == std::string::npos ? 0 : static_cast<int>(trimmed + 1);
    if (lengths[k] != length) finding("prefix length differs", std::to_string(k));
  }
  return 0;
}
