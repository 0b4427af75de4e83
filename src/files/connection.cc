// The connection table: opens, re-opens and closes, name resolution, and line
// reading through each connection's line buffer.
#include "files/connection-inl.h"

#include <cstring>
#include <mutex>

#include "files/condition.h"
#include "files/connection_table.h"
#include "files/diagnostics.h"
#include "files/host.h"

namespace corvane {

Connection connections[kSlots];

namespace {

// The slots' first line blocks, kept apart so that the connections themselves
// share a page: every line looks at them.
char first_blocks[kSlots][kFirstBlock];

std::mutex table_guard;
OpenIntent open_intent = OpenIntent::use;

char* first_block(const Connection& c) { return first_blocks[&c - connections]; }

Connection& slot_for(int number) {
  std::lock_guard<std::mutex> hold(table_guard);
  if (Connection* c = find(number)) return *c;
  for (Connection& c : connections) {
    if (!c.assigned) {
      c.assigned = true;
      c.number = number;
      c.lines.reset(first_block(c));
      return c;
    }
  }
  show_diagnostic(kNoMemory);
  end_process_now({Ending::condition, kNoMemory});
}

bool is_blank(char ch) { return ch == ' '; }

// Trims the name and makes it absolute against the current directory; a name
// whose absolute form does not fit stays as it is.
void resolve(std::string_view name, Connection& c) {
  if (name.size() > kNameRoom) name = name.substr(0, kNameRoom);
  while (!name.empty() && is_blank(name.front())) name.remove_prefix(1);
  while (!name.empty() && (is_blank(name.back()) || name.back() == '\0')) name.remove_suffix(1);
  c.name_length = host().absolute_name(name, c.name, kNameRoom);
  if (c.name_length == 0) {
    std::memcpy(c.name, name.data(), name.size());
    c.name_length = name.size();
    c.name[c.name_length] = '\0';
  }
}

bool holds_nul(const Connection& c) { return std::memchr(c.name, '\0', c.name_length) != nullptr; }

// Reports a failed open: returned with recovery, fatal without.
int refuse(Connection& c, int condition, std::uint32_t host_error, Recovery recovery) {
  if (recovery == Recovery::returned) {
    c.in_use.unlock();
    return condition;
  }
  char name[kNameRoom + 1];
  std::size_t length = c.name_length;
  std::memcpy(name, c.name, length);
  c.in_use.unlock();
  fatal(static_cast<Condition>(condition), c.number, std::string_view(name, length), host_error);
}

int fresh_open(Connection& c, OpenStatus status, Recovery recovery) {
  if (holds_nul(c)) return refuse(c, kBadFileName, 0, recovery);
  OpenAnswer answer = host().open(c.name, status, open_intent);
  if (answer.condition != 0) return refuse(c, answer.condition, answer.host_error, recovery);
  c.file = answer.handle;
  c.state.opened(answer.read_only, answer.on_disk);
  c.lines.reset(first_block(c));
  c.in_use.unlock();
  return 0;
}

bool same_file(Connection& c) { return !holds_nul(c) && host().same_file(c.file, c.name); }

// Every outcome of a line read but a line: false for a recovered end of file,
// otherwise the end of the run.
[[gnu::cold, gnu::noinline]] bool line_failed(Connection& c, int number, LineOutcome outcome, Recovery recovery,
                                              std::uint32_t error) {
  switch (outcome) {
    case LineOutcome::line: return true;
    case LineOutcome::end_of_file:
      if (recovery == Recovery::returned) return false;
      fatal(kEndOfFileDuringRead, number, c.resolved_name());
    case LineOutcome::read_failed: fatal(kReadError, number, c.resolved_name(), error);
    case LineOutcome::no_room: fatal(kRecordTooLong, number, c.resolved_name());
  }
  return false;
}

// A connection's file as the line buffer's byte source.
class ConnectedFile final : public ByteSource {
 public:
  explicit ConnectedFile(FileHandle file) : file_(file) {}
  long read(char* into, std::size_t count, std::uint32_t* error) override {
    return host().read(file_, into, count, error);
  }

 private:
  FileHandle file_;
};

// Reads one line with `step` (a line buffer's step, given the connection's
// file); failures other than a recovered end of file end the run.
template <typename Step>
[[gnu::always_inline]] inline bool read_with(Connection* c, int number, Recovery recovery, Step step) {
  if (!c) fatal(kReadError, number, std::string_view());
  // Connected is looked at only while the connection is held: the interrupt
  // thread may have closed it, and then holds it until the process ends.
  c->in_use.lock();
  if (!c->state.connected()) {
    c->in_use.unlock();
    fatal(kReadError, number, c->resolved_name());
  }
  std::uint32_t error = 0;
  LineOutcome outcome = step(c->lines, c->file, &error);
  c->in_use.unlock();
  if (outcome == LineOutcome::line) [[likely]]
    return true;
  return line_failed(*c, number, outcome, recovery, error);
}

[[gnu::hot]] bool read_line(int number, const char** start, std::size_t* length, Recovery recovery) {
  return read_with(find(number), number, recovery, [&](LineBuffer& lines, FileHandle file, std::uint32_t* error) {
    ConnectedFile source(file);
    return next_line(lines, source, start, length, error);
  });
}

}  // namespace

std::uint32_t release(Connection& c) {
  std::uint32_t error = host().close(c.file);
  c.file = FileHandle{};
  c.state.closed();
  // Emptied: read_marked_line's pass takes no line from a released connection.
  c.lines.reset(first_block(c));
  return error;
}

int open_connection(int number, std::string_view name, OpenStatus status, Recovery recovery) {
  Connection& c = slot_for(number);
  c.in_use.lock();
  if (c.state.connected()) {
    char old_name[kNameRoom + 1];
    std::size_t old_length = c.name_length;
    std::memcpy(old_name, c.name, old_length);
    resolve(name, c);
    if (same_file(c)) {
      // The same file under another name: keep the connection and its position.
      std::memcpy(c.name, old_name, old_length);
      c.name_length = old_length;
      c.name[old_length] = '\0';
      c.in_use.unlock();
      return 0;
    }
    std::uint32_t error = release(c);
    if (error != 0) {
      c.in_use.unlock();
      if (recovery == Recovery::returned) return kCloseError;
      fatal(kCloseError, number, std::string_view(old_name, old_length), error);
    }
  } else {
    resolve(name, c);
  }
  return fresh_open(c, status, recovery);
}

int open_connection(int number, std::string_view name, std::string_view status_word, Recovery recovery) {
  while (!status_word.empty() && status_word.back() == ' ') status_word.remove_suffix(1);
  auto matches = [&](std::string_view word) {
    if (status_word.size() != word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      char ch = status_word[i];
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
      if (ch != word[i]) return false;
    }
    return true;
  };
  OpenStatus status = matches("old") ? OpenStatus::old : OpenStatus::unknown;
  return open_connection(number, name, status, recovery);
}

void open_for_inspection_only() { open_intent = OpenIntent::inspect; }

void close_connection(int number) {
  Connection* c = find(number);
  if (!c) return;
  c->in_use.lock();
  if (!c->state.connected()) {
    c->in_use.unlock();
    return;
  }
  std::uint32_t error = release(*c);
  c->in_use.unlock();
  if (error != 0) fatal(kCloseError, number, c->resolved_name(), error);
}

[[gnu::hot]] ReadResult read_text_line(int number, char* field, std::size_t length, Recovery recovery) {
  auto step = [&](LineBuffer& lines, FileHandle file, std::uint32_t* error) {
    ConnectedFile source(file);
    return next_line_to_field(lines, source, field, length, error);
  };
  const bool read = read_with(find(number), number, recovery, step);
  return read ? ReadResult::line : ReadResult::end_of_file;
}

Connection* connection_slot(int number) { return find(number); }

namespace connection_detail {

[[gnu::noinline]] ReadResult read_marked_line_generally(Connection* slot, int number, char* field, std::size_t length,
                                                        char mark, ByteMarks* marks, Recovery recovery) {
  const bool read = read_with(slot, number, recovery, [&](LineBuffer& lines, FileHandle file, std::uint32_t* error) {
    ConnectedFile source(file);
    return next_line_to_padded_field(lines, source, field, length, mark, marks, error);
  });
  return read ? ReadResult::line : ReadResult::end_of_file;
}

}  // namespace connection_detail

std::string_view read_whole_line(int number) {
  std::string_view line;
  read_whole_line(number, &line, Recovery::none);
  return line;
}

ReadResult read_whole_line(int number, std::string_view* line, Recovery recovery) {
  const char* start;
  std::size_t count;
  if (!read_line(number, &start, &count, recovery)) return ReadResult::end_of_file;
  *line = {start, count};
  return ReadResult::line;
}

std::string_view connection_name(int number) {
  Connection* c = find(number);
  return c ? c->resolved_name() : std::string_view();
}

bool is_connected(int number) {
  Connection* c = find(number);
  return c && c->state.connected();
}

}  // namespace corvane
