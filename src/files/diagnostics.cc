/*
 * Writes diagnostic lines to standard error through the host. Each line is the severity word, the
 * condition number in parentheses, and the catalogue text, ended by CR LF. A severe condition ends
 * the run after its line is written. fatal first writes the host's own error text as a line of its
 * own when it is given a host error code.
 */
#include "files/diagnostics.h"

#include <cstdio>
#include <cstring>

#include "files/host.h"
#include "files/run_end.h"
#include "files/connection_numbers.h"

namespace corvane {
namespace {

constexpr std::size_t kLineRoom = 1024;

void write_stderr(const char* text, std::size_t length) { host().write_standard_error(text, length); }

const char* severity_word(Severity severity) {
  switch (severity) {
    case Severity::info: return "kestrel: info";
    case Severity::error: return "kestrel: error";
    case Severity::severe: return "kestrel: severe";
  }
  return "kestrel: severe";
}

// "%s (%i): %s" with the filled catalogue text, then CR LF.
void write_diagnostic(Condition condition, const char* filled) {
  char line[kLineRoom + 64];
  int length = std::snprintf(line, sizeof line, "%s (%i): %s\r\n", severity_word(severity_of(condition)),
                             static_cast<int>(static_cast<std::int16_t>(condition)), filled);
  if (length < 0) return;
  // snprintf returns the length it wanted. A truncated line is cut to what fits before the
  // terminating NUL.
  std::size_t size = static_cast<std::size_t>(length) < sizeof line ? static_cast<std::size_t>(length)
                                                                      : sizeof line - 1;
  write_stderr(line, size);
}

}  // namespace

void show_host_line(std::uint32_t code) {
  char line[kLineRoom];
  std::memcpy(line, "kestrel: ", 9);
  // The 11 bytes held back are the 9-byte prefix and 2 for CR LF, so the terminator added below
  // always fits.
  std::size_t size = 9 + host().error_text(code, line + 9, sizeof line - 11);
  // An empty host text adds nothing to the 9-byte prefix, so a fallback line with the code is
  // written instead.
  if (size == 9) {
    int length = std::snprintf(line + 9, sizeof line - 11, "FormatMessage failed for sysmem message number %i",
                               static_cast<int>(code));
    if (length > 0) size += static_cast<std::size_t>(length) < sizeof line - 11 ? static_cast<std::size_t>(length)
                                                                                : sizeof line - 12;
  }
  // Host text that already ends in a newline gets no second terminator.
  if (line[size - 1] != '\n') {
    line[size++] = '\r';
    line[size++] = '\n';
  }
  write_stderr(line, size);
}

void show_diagnostic(Condition condition, int unit, std::string_view file) {
  char filled[kLineRoom];
  // The name is at most 256 bytes; a NUL inside it would end %s early, so it goes in by length.
  std::snprintf(filled, sizeof filled, catalogue_text(condition), unit, "%s");
  char complete[kLineRoom];
  const char* hole = std::strstr(filled, "%s");
  std::size_t head = hole ? static_cast<std::size_t>(hole - filled) : std::strlen(filled);
  std::size_t used = 0;
  auto append = [&](const char* from, std::size_t count) {
    // Each piece is cut to the room left, keeping one byte for the final NUL.
    count = count < sizeof complete - 1 - used ? count : sizeof complete - 1 - used;
    std::memcpy(complete + used, from, count);
    used += count;
  };
  append(filled, head);
  if (hole) {
    append(file.data(), file.size());
    append(hole + 2, std::strlen(hole + 2));
  }
  complete[used] = '\0';
  write_diagnostic(condition, complete);
  if (severity_of(condition) == Severity::severe) end_after_condition(condition);
}

void show_diagnostic(Condition condition) {
  write_diagnostic(condition, catalogue_text(condition));
  if (severity_of(condition) == Severity::severe) end_after_condition(condition);
}

void show_event_diagnostic(const char* event) {
  char filled[kLineRoom];
  // The catalogue text for kControlEvent is the format, and the event name fills it. This path
  // never ends the run.
  std::snprintf(filled, sizeof filled, catalogue_text(kControlEvent), event);
  write_diagnostic(kControlEvent, filled);
}

void fatal(Condition condition, int unit, std::string_view file, std::uint32_t host_error) {
  if (host_error != 0) show_host_line(host_error);
  show_diagnostic(condition, unit, file);
  end_after_condition(condition);  // not reached: every condition passed here is severe
}

// Internal reads have no file, so they report under the negative internal connection number and a
// fixed name.
void fail_internal_read() { fatal(kConversionError, kInternalReadConnection, kInternalReadName); }

}  // namespace corvane
