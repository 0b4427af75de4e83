// Whether the tests run under wine, whose message texts and devices differ
// from Windows'.
#ifndef CORVANE_TESTS_WIN32_WINE_H_
#define CORVANE_TESTS_WIN32_WINE_H_

#include <windows.h>

namespace corvane::testing {

inline bool under_wine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

}  // namespace corvane::testing

#endif  // CORVANE_TESTS_WIN32_WINE_H_
