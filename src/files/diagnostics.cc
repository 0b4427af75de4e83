#include "files/diagnostics.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "files/connection.h"
#include "files/connection_numbers.h"

namespace corvane {
namespace {

constexpr std::size_t kLineRoom = 1024;

void write_stderr(const char* text, std::size_t length) {
  while (length > 0) {
    ssize_t put = ::write(STDERR_FILENO, text, length);
    if (put < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text += put;
    length -= static_cast<std::size_t>(put);
  }
}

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
  std::size_t size = static_cast<std::size_t>(length) < sizeof line ? static_cast<std::size_t>(length)
                                                                      : sizeof line - 1;
  write_stderr(line, size);
}

std::atomic<bool> closing_started{false};
// Set in the thread that runs the end; a second call there does nothing.
thread_local bool closing_here = false;
FatalHook fatal_hook = nullptr;

[[noreturn]] void end_after(Condition condition) {
  if (fatal_hook) fatal_hook(static_cast<int>(condition_value(condition) & 0xFFFFu));
  close_at_exit();
  exit_process(static_cast<int>(condition_value(condition) & 0xFFu));
}

}  // namespace

void show_host_line(int error_code) {
  char line[kLineRoom];
  const char* text = std::strerror(error_code);
  int length = std::snprintf(line, sizeof line, "kestrel: %s\r\n", text);
  if (length < 0) return;
  std::size_t size = static_cast<std::size_t>(length) < sizeof line ? static_cast<std::size_t>(length)
                                                                      : sizeof line - 1;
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
  if (severity_of(condition) == Severity::severe) end_after(condition);
}

void show_diagnostic(Condition condition) {
  write_diagnostic(condition, catalogue_text(condition));
  if (severity_of(condition) == Severity::severe) end_after(condition);
}

void show_event_diagnostic(const char* event) {
  char filled[kLineRoom];
  std::snprintf(filled, sizeof filled, catalogue_text(kControlEvent), event);
  write_diagnostic(kControlEvent, filled);
}

void fatal(Condition condition, int unit, std::string_view file, int error_code) {
  if (error_code != 0) show_host_line(error_code);
  show_diagnostic(condition, unit, file);
  end_after(condition);  // not reached: every condition passed here is severe
}

void fail_internal_read() { fatal(kConversionError, kInternalReadConnection, kInternalReadName); }

void close_at_exit() {
  if (closing_started.exchange(true)) {
    // Another thread is ending the run and ends the process with its own
    // status; this one must not end it with another.
    if (!closing_here)
      for (;;) ::pause();
    return;
  }
  closing_here = true;
  close_all_for_exit();
}

void end_run() {
  close_at_exit();
  exit_process(0);
}

void exit_process(int status) { ::_exit(status); }

void set_fatal_hook(FatalHook hook) { fatal_hook = hook; }

}  // namespace corvane
