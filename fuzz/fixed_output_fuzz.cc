// Fixed-point fields: any double, any width and number of decimals, checked
// against the C library's exact "%.*f" text laid out by the field rules.
#include <fuzzer/FuzzedDataProvider.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fields/fixed_output.h"
#include "fixed_reference.h"
#include "harness.h"

using namespace corvane;
using namespace corvane::fuzz;
using corvane::testing::reference;
using corvane::testing::stars;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  memory_host();
  FuzzedDataProvider provider(data, size);
  int width = provider.ConsumeIntegralInRange<int>(1, 400);
  int decimals = provider.ConsumeIntegralInRange<int>(-1, width + 1);
  std::uint64_t bits = provider.ConsumeIntegral<std::uint64_t>();
  double x;
  std::memcpy(&x, &bits, sizeof x);

  // The field on the heap at its exact width, so a write past it is seen.
  char* field = static_cast<char*>(std::malloc(static_cast<std::size_t>(width)));
  bool fitted = format_fixed(x, width, decimals, field);
  std::string got(field, static_cast<std::size_t>(width));
  std::free(field);
  std::string want = reference(x, width, decimals);
  if (got != want) {
    char text[128];
    std::snprintf(text, sizeof text, "%a (%d,%d)", x, width, decimals);
    finding("field text differs", std::string(text) + " got '" + got + "' want '" + want + "'");
  }
  if (fitted != (got != stars(width))) finding("fitted flag differs");
  return 0;
}
