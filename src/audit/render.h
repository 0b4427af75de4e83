// The report laid out: as text for a person, or as one JSON document.
#ifndef CORVANE_AUDIT_RENDER_H_
#define CORVANE_AUDIT_RENDER_H_

#include <string>
#include <string_view>

#include "audit/report.h"

namespace corvane::audit {

std::string render_text(const Report& report);
std::string render_json(const Report& report);

// `bytes` as valid UTF-8: well-formed sequences as they are, every other
// byte as the four characters \xHH.
std::string valid_utf8(std::string_view bytes);

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_RENDER_H_
