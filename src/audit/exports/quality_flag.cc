/*
 * Names come out in the order of kQualityBits, whatever bits are set; a bit that has no entry in
 * kQualityBits, such as 16, is never named.
 */
#include "audit/exports/quality_flag.h"

namespace corvane::audit::exports {

std::string quality_flag_names(QualityFlags flags, std::string_view separator) {
  std::string names;
  for (const QualityBitName& entry : kQualityBits) {
    if ((flags & entry.bit) == 0) continue;
    if (!names.empty()) names += separator;
    names += entry.name;
  }
  return names;
}

std::string quality_flag_meanings() {
  std::string meanings;
  for (const QualityBitName& entry : kQualityBits) {
    if (!meanings.empty()) meanings += ' ';
    meanings += entry.name;
  }
  return meanings;
}

}  // namespace corvane::audit::exports
