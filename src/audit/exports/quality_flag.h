// The quality flag of an exported day line: a set of bits, 0 for none.
#ifndef CORVANE_AUDIT_EXPORTS_QUALITY_FLAG_H_
#define CORVANE_AUDIT_EXPORTS_QUALITY_FLAG_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::audit::exports {

using QualityFlags = std::uint8_t;

enum QualityBit : QualityFlags {
  misaligned = 1,                 // the pair's stamps differ by more than the allowed skew
  value_from_earlier_record = 2,  // a value read between comma columns of an earlier record
  does_not_fit = 4,               // a field of the line is asterisks
  not_a_number = 8,               // a value is NaN
};

struct QualityBitName {
  QualityBit bit;
  std::string_view name;
};

// Every bit with its name, in the order of the bits.
inline constexpr std::array<QualityBitName, 4> kQualityBits = {{
    {misaligned, "misaligned"},
    {value_from_earlier_record, "value_from_earlier_record"},
    {does_not_fit, "does_not_fit"},
    {not_a_number, "not_a_number"},
}};

// The names of the bits set, joined by `separator`; empty for none.
std::string quality_flag_names(QualityFlags flags, std::string_view separator);

// All names, blank-separated: the flag variable's flag_meanings.
std::string quality_flag_meanings();

}  // namespace corvane::audit::exports

#endif  // CORVANE_AUDIT_EXPORTS_QUALITY_FLAG_H_
