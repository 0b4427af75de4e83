// One whole hour of pairing: two arbitrary hourly files (in arbitrary read
// sizes) for an arbitrary day. The hour either writes its day lines or ends
// with end of file in a header (24) or an unreadable number (64).
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <string>

#include "combine/hour.h"
#include "harness.h"

using namespace corvane;
using namespace corvane::fuzz;

namespace {

constexpr std::size_t kPairs = kPairLimit;
constexpr std::size_t kDayLine = 44;

// Opens the three files of an hour; the hourly opens must succeed.
void open_hour(const char* day_file) {
  open_connection(kDayConnection, day_file, OpenStatus::unknown, Recovery::none);
  if (open_connection(kPrimaryConnection, "p.p01", "old", Recovery::returned) != 0 ||
      open_connection(kSecondaryConnection, "s.p02", "old", Recovery::returned) != 0)
    finding("hourly open failed");
}

// The comma table as an hour whose records hold commas in columns 7 to 17
// leaves it, so every input starts alike.
PairingState primed_state() {
  PairingState state = {};
  CommaTable::Entries entries;
  for (std::size_t k = 0; k < entries.size(); ++k) entries[k] = static_cast<std::int32_t>(7 + k);
  state.commas = CommaTable(entries);
  return state;
}

// Data lines the model gives after the header, or -1 when there is no header.
long data_lines(const std::string& bytes, const ReadPlan& plan) {
  LineModel model(bytes, plan);
  std::string line;
  if (!model.next(&line)) return -1;
  long count = 0;
  while (static_cast<std::size_t>(count) <= kPairs && model.next(&line)) ++count;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TestHost& host = memory_host();
  PairingState state = primed_state();

  FuzzedDataProvider provider(data, size);
  std::int32_t day = provider.ConsumeIntegral<std::int32_t>();
  ReadPlan primary_plan = consume_plan(provider, 200);
  ReadPlan secondary_plan = consume_plan(provider, 200);
  std::string primary = provider.ConsumeRandomLengthString(size);
  std::string secondary = provider.ConsumeRemainingBytesAsString();
  host.add("p.p01", primary, primary_plan);
  host.add("s.p02", secondary, secondary_plan);
  const std::string old_day = "old content of the day file\r\n";
  host.add("day.dat", old_day);

  HourResult result = {};
  int condition = run_input({kConversionError}, [&] {
    open_hour("day.dat");
    result = process_hour(state, day, nullptr);
  });
  if (condition == 0 && result.ended_by == HourEnd::stopped) condition = result.stop.condition;

  long primary_lines = data_lines(primary, primary_plan);
  long secondary_lines = data_lines(secondary, secondary_plan);
  bool headers = primary_lines >= 0 && secondary_lines >= 0;
  if ((condition == kEndOfFileDuringRead) == headers) finding("end of file in a header differs");
  if (host.bytes_of("p.p01") != primary || host.bytes_of("s.p02") != secondary) finding("hourly file changed");

  const std::string& day_file = host.bytes_of("day.dat");
  std::size_t pairs = headers ? std::min<std::size_t>({static_cast<std::size_t>(primary_lines),
                                                       static_cast<std::size_t>(secondary_lines), kPairs})
                              : 0;
  if (day_file == old_day) {
    // No line written: the old content stays whole.
    if (condition == 0 && pairs != 0) finding("no day line written", std::to_string(pairs));
    return 0;
  }
  if (day_file.size() % kDayLine != 0) finding("day file is not whole day lines");
  std::size_t lines = day_file.size() / kDayLine;
  if (condition == 0 ? lines != pairs : lines > pairs) finding("day line count differs", std::to_string(lines));
  for (std::size_t k = 0; k < lines; ++k) {
    std::string line = day_file.substr(k * kDayLine, kDayLine);
    if (line.compare(42, 2, "\r\n") != 0 || line[10] != ' ' || line[21] != ' ' || line[28] != ' ' ||
        line[35] != ' ' || line.find_first_of("\r\n") != 42)
      finding("day line layout", line);
  }
  return 0;
}
