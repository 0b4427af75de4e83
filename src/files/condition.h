// Conditions: numbered failures and events, each with a severity class and a
// message from the catalogue.
#ifndef CORVANE_FILES_CONDITION_H_
#define CORVANE_FILES_CONDITION_H_

#include <cstdint>

namespace corvane {

enum Condition : int {
  kPermissionDenied = 9,
  kRecordTooLong = 22,
  kEndOfFileDuringRead = 24,
  kCloseError = 28,
  kFileNotFound = 29,
  kOpenFailure = 30,
  kWriteError = 38,
  kReadError = 39,
  kNoMemory = 41,
  kNoSuchDevice = 42,
  kBadFileName = 43,
  kWriteReadOnly = 47,
  kSyntaxError = 59,
  kConversionError = 64,
  kControlEvent = 200,
};

enum class Severity : std::uint32_t { info = 1, error = 2, severe = 3 };

Severity severity_of(Condition condition);

// Severity in bits 31-30, the number in bits 15-0.
std::uint32_t condition_value(Condition condition);

// The catalogue text, a printf format without its line end. Texts tied to a
// connection end in "unit %d, file %s"; the event text takes one "%s".
const char* catalogue_text(Condition condition);

// Whether the catalogue text names a connection.
bool names_connection(Condition condition);

}  // namespace corvane

#endif  // CORVANE_FILES_CONDITION_H_
