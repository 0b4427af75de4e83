// The report laid out: as text for a person, or as one JSON document.
#ifndef CORVANE_AUDIT_RENDER_H_
#define CORVANE_AUDIT_RENDER_H_

#include <cstdio>
#include <string>
#include <string_view>

#include "audit/report.h"

namespace corvane::audit {

std::string render_text(const Report& report);
// Writes the JSON document to `out`; false when a write failed.
bool write_json(const Report& report, std::FILE* out);

// `bytes` as valid UTF-8: well-formed sequences as they are, every other
// byte as the four characters \xHH.
std::string valid_utf8(std::string_view bytes);

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_RENDER_H_
