// An independent text for a fixed-point field, built from the C library's
// "%.*f" (which rounds the exact binary value half to even) and laid out the
// other way round from the code under test: start from printf's text, which
// has its "0" before the point, and drop that "0" when it is one too many.
#ifndef CORVANE_TESTS_FIXED_REFERENCE_H_
#define CORVANE_TESTS_FIXED_REFERENCE_H_

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace corvane::testing {

inline std::string stars(int width) { return std::string(static_cast<std::size_t>(width), '*'); }

inline std::string printf_text(const char* format_text, int decimals, double x) {
  std::vector<char> buffer(static_cast<std::size_t>(decimals) + 400);
  std::snprintf(buffer.data(), buffer.size(), format_text, decimals, x);
  return buffer.data();
}

// printf's fixed text of a magnitude, cut to 37 significant digits (rounded
// at the last one kept, the positions behind it shown as 0).
inline std::string reference_digits(double magnitude, int decimals) {
  std::string text = printf_text("%.*f", decimals, magnitude);
  if (decimals == 0) text += '.';
  std::size_t first = text.find_first_not_of("0.");
  std::size_t significant = 0;
  if (first != std::string::npos)
    for (std::size_t i = first; i < text.size(); ++i) significant += text[i] != '.';
  if (significant <= 37) return text;

  std::string e = printf_text("%.*e", 36, magnitude);  // d.ddd...de+XX
  std::string digits = e.substr(0, 1) + e.substr(2, 36);
  int exponent = std::stoi(e.substr(e.find('e') + 1));
  std::string placed;
  for (int power = exponent > 0 ? exponent : 0; power >= -decimals; --power) {
    int k = exponent - power;
    placed += k >= 0 && k < 37 ? digits[static_cast<std::size_t>(k)] : '0';
    if (power == 0) placed += '.';
  }
  return placed;
}

// The field text format_fixed must give.
inline std::string reference(double x, int width, int decimals) {
  std::size_t w = static_cast<std::size_t>(width);
  if (decimals < 0) return stars(width);
  std::string body;
  if (std::isnan(x)) {
    if (width < 4) return stars(width);
    body = " NaN";
  } else if (std::isinf(x)) {
    body = x < 0 ? " -Infinity" : " Infinity";
  } else if (x != 0 && std::fabs(x) < DBL_MIN) {
    body = "0." + std::string(static_cast<std::size_t>(decimals), '0') + "E+00";
  } else {
    body = reference_digits(std::fabs(x), decimals);
    if (std::signbit(x) && body.find_first_not_of("0.") != std::string::npos) body = "-" + body;
  }
  if (std::isnan(x) || std::isinf(x)) return body.size() > w ? stars(width) : body + std::string(w - body.size(), ' ');
  std::size_t minus = body[0] == '-' ? 1 : 0;
  if (body.size() > w && body.compare(minus, 2, "0.") == 0) body.erase(minus, 1);
  if (body.size() > w) return stars(width);
  return std::string(w - body.size(), ' ') + body;
}

}  // namespace corvane::testing

#endif  // CORVANE_TESTS_FIXED_REFERENCE_H_
