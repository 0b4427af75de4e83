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
#include "harness.h"

using namespace corvane;
using namespace corvane::fuzz;

namespace {

std::string stars(int width) { return std::string(static_cast<std::size_t>(width), '*'); }

std::string printed(const char* format, int decimals, double x) {
  std::vector<char> text(static_cast<std::size_t>(decimals) + 400);
  std::snprintf(text.data(), text.size(), format, decimals, x);
  return text.data();
}

// The digits of |x| with `decimals` decimals, only the first 37 significant
// ones kept (the rest shown as 0), rounded at the last one kept.
std::string magnitude_text(double magnitude, int decimals) {
  std::string text = printed("%.*f", decimals, magnitude);
  if (decimals == 0) text += '.';
  std::size_t first = text.find_first_not_of("0.");
  std::size_t significant = 0;
  if (first != std::string::npos)
    for (std::size_t i = first; i < text.size(); ++i) significant += text[i] != '.';
  if (significant <= 37) return text;
  std::string e = printed("%.*e", 36, magnitude);
  std::string digits = e.substr(0, 1) + e.substr(2, 36);
  int exponent = std::stoi(e.substr(e.find('e') + 1));
  std::string out;
  for (int power = exponent > 0 ? exponent : 0; power >= -decimals; --power) {
    int k = exponent - power;
    out += k >= 0 && k < 37 ? digits[static_cast<std::size_t>(k)] : '0';
    if (power == 0) out += '.';
  }
  return out;
}

std::string reference(double x, int width, int decimals) {
  std::size_t w = static_cast<std::size_t>(width);
  std::string body;
  if (decimals < 0) return stars(width);  // never asked for by the program: asterisks
  if (std::isnan(x)) {
    if (width < 4) return stars(width);
    body = " NaN";
  } else if (std::isinf(x)) {
    body = x < 0 ? " -Infinity" : " Infinity";
  } else if (x != 0 && std::fabs(x) < DBL_MIN) {
    body = "0." + std::string(static_cast<std::size_t>(decimals), '0') + "E+00";
  } else {
    body = magnitude_text(std::fabs(x), decimals);
    if (std::signbit(x) && body.find_first_not_of("0.") != std::string::npos) body = "-" + body;
  }
  if (std::isnan(x) || std::isinf(x)) return body.size() > w ? stars(width) : body + std::string(w - body.size(), ' ');
  std::size_t minus = body[0] == '-' ? 1 : 0;
  if (body.size() > w && body.compare(minus, 2, "0.") == 0) body.erase(minus, 1);
  if (body.size() > w) return stars(width);
  return std::string(w - body.size(), ' ') + body;
}

}  // namespace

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
