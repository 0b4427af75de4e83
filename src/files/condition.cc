/*
 * Derives what a condition needs for reporting: its severity, a packed 32-bit value, its message
 * format, and whether that format names a connection. severity_of feeds condition_value.
 * names_connection matches the catalogue texts that take unit and file arguments.
 */
#include "files/condition.h"

namespace corvane {

// Only the control event is an error; every other listed condition is severe.
Severity severity_of(Condition condition) {
  return condition == kControlEvent ? Severity::error : Severity::severe;
}

// For example, kWriteError gives (3 << 30) | 38 = 0xC0000026, and kControlEvent gives (2 << 30) |
// 200 = 0x800000C8.
std::uint32_t condition_value(Condition condition) {
  return (static_cast<std::uint32_t>(severity_of(condition)) << 30) |
         (static_cast<std::uint32_t>(condition) & 0xFFFFu);
}

const char* catalogue_text(Condition condition) {
  switch (condition) {
    case kPermissionDenied: return "permission to access file denied, unit %d, file %s";
    case kRecordTooLong: return "input record too long, unit %d, file %s";
    case kEndOfFileDuringRead: return "end-of-file during read, unit %d, file %s";
    case kCloseError: return "CLOSE error, unit %d, file %s";
    case kFileNotFound: return "file not found, unit %d, file %s";
    case kOpenFailure: return "open failure, unit %d, file %s";
    case kWriteError: return "error during write, unit %d, file %s";
    case kReadError: return "error during read, unit %d, file %s";
    case kNoMemory: return "insufficient virtual memory";
    case kNoSuchDevice: return "no such device, unit %d, file %s";
    case kBadFileName: return "file name specification error, unit %d, file %s";
    case kWriteReadOnly: return "write to READONLY file, unit %d, file %s";
    case kSyntaxError: return "list-directed I/O syntax error, unit %d, file %s";
    case kConversionError: return "input conversion error, unit %d, file %s";
    case kControlEvent: return "program aborting due to %s event";
  }
  // A value outside the listed conditions falls through to an empty text.
  return "";
}

bool names_connection(Condition condition) {
  return condition != kNoMemory && condition != kControlEvent;
}

}  // namespace corvane
