/*
 * The platform Host is wrapped so the audit only reads. Names that are not regular files or
 * directories are refused unopened, other opens never block, and every input is shown to the
 * InputGuard. Each open file gets an OpenFile entry that read() uses to count line feeds and bytes
 * since the last one. A read error or an overlong line is stored as a ReadFault, after which the
 * file reads as ended. Writes and truncation fail with EBADF, and diagnostics are collected so
 * that end_process can print them on one line before exiting with status 2.
 */
#include "audit/pass/audit_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "files/condition.h"
#include "files/posix_host.h"

namespace corvane::audit {
namespace {

// Lines shorter than this are always given room; only at or past it does has_room try an
// allocation.
constexpr std::size_t kPlainLine = std::size_t{1} << 20;

// open(2) for an inspect open: never waits (a FIFO without a writer), never
// makes a terminal its own, and keeps only regular files and directories.
int open_without_waiting(const char* path, int flags) {
  int fd;
  do {
    fd = ::open(path, flags | O_NONBLOCK | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  // Failure is returned as a negated errno. The fstat repeats the caller's stat on the opened
  // descriptor itself, so a name swapped after that stat is still refused with -ENXIO.
  if (fd < 0) return -errno;
  struct stat status;
  if (::fstat(fd, &status) != 0 || !(S_ISREG(status.st_mode) || S_ISDIR(status.st_mode))) {
    ::close(fd);
    return -ENXIO;
  }
  return fd;
}

}  // namespace

const char* name_of(FileKind kind) {
  switch (kind) {
    case FileKind::regular: return "regular";
    case FileKind::fifo: return "fifo";
    case FileKind::socket: return "socket";
    case FileKind::character_device: return "character_device";
    case FileKind::block_device: return "block_device";
    case FileKind::other: return "other";
  }
  return "other";
}

FileKind kind_of(mode_t mode) {
  // Directories count as regular here, so open() passes them on to posix::open_file, which the
  // test shows answers kPermissionDenied.
  if (S_ISREG(mode) || S_ISDIR(mode)) return FileKind::regular;
  if (S_ISFIFO(mode)) return FileKind::fifo;
  if (S_ISSOCK(mode)) return FileKind::socket;
  if (S_ISCHR(mode)) return FileKind::character_device;
  if (S_ISBLK(mode)) return FileKind::block_device;
  return FileKind::other;
}

InspectHost::InspectHost(Host& platform, InputGuard* guard) : platform_(platform), guard_(guard) {}

InspectHost::OpenFile* InspectHost::find(FileHandle file) {
  for (OpenFile& f : open_) {
    if (f.handle == file.value) return &f;
  }
  return nullptr;
}

const InspectHost::OpenFile* InspectHost::find(std::string_view name) const {
  for (const OpenFile& f : open_) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

bool InspectHost::any_fault() const {
  for (const OpenFile& f : open_) {
    if (f.fault.condition != 0) return true;
  }
  return false;
}

const ReadFault* InspectHost::fault(std::string_view name) const {
  const OpenFile* f = find(name);
  return f != nullptr && f->fault.condition != 0 ? &f->fault : nullptr;
}

bool InspectHost::identity(std::string_view name, FileIdentity* out) const {
  const OpenFile* f = find(name);
  if (f == nullptr) return false;
  *out = f->identity;
  return true;
}

bool InspectHost::writable(const std::string& name) {
  if (::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) == 0) return true;
  if (errno != ENOENT) return false;
  const std::size_t slash = name.rfind('/');
  // The name's directory is checked for write and search: "a" gives ".", "/a" gives "/", and
  // "x/y/a" gives "x/y".
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  return ::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::string InspectHost::take_diagnostics() {
  std::string text;
  text.swap(diagnostics_);
  return text;
}

OpenAnswer InspectHost::open(const char* name, OpenStatus status, OpenIntent intent) {
  refused_kind_ = FileKind::regular;
  // The name goes to the guard before any stat, so even a name that does not exist can match a
  // missing output target.
  if (guard_ != nullptr) guard_->note_name(name);
  // What is not a file is looked at, never opened: opening a FIFO or a
  // device may already act on it.
  struct stat named;
  if (::stat(name, &named) == 0 && kind_of(named.st_mode) != FileKind::regular) {
    refused_kind_ = kind_of(named.st_mode);
    if (guard_ != nullptr) guard_->note_input({named.st_dev, named.st_ino}, name);
    OpenAnswer answer;
    answer.condition = kNoSuchDevice;
    return answer;
  }
  OpenAnswer answer = posix::open_file(name, status, OpenIntent::inspect, open_without_waiting);
  (void)intent;  // every open of the audit only looks
  if (answer.condition != 0) return answer;
  struct stat opened = {};
  ::fstat(static_cast<int>(answer.handle.value), &opened);
  const FileIdentity identity{opened.st_dev, opened.st_ino};
  if (guard_ != nullptr) guard_->note_input(identity, name);
  open_.push_back({answer.handle.value, name, identity, 0, 0, {}});
  return answer;
}

bool InspectHost::has_room(std::size_t line_bytes) const {
  if (line_bytes > line_room) return false;
  if (line_bytes < kPlainLine) return true;
  // The line buffer doubles past the line: that much must be there.
  void* trial = std::malloc(2 * line_bytes + kPlainLine);
  std::free(trial);
  // For a 3 MiB partial line the trial block is 7 MiB, and the line counts as fitting only if that
  // allocation succeeded.
  return trial != nullptr;
}

long InspectHost::read(FileHandle file, char* into, std::size_t count, std::uint32_t* error) {
  OpenFile* f = find(file);
  if (f == nullptr) return platform_.read(file, into, count, error);
  if (f->fault.condition != 0) return 0;
  std::uint32_t code = 0;
  const long got = platform_.read(file, into, count, &code);
  if (got < 0) {
    // A faulted file reads as ended from now on; the fault keeps the line being read (lines + 1)
    // and the platform's error code.
    f->fault = {kReadError, static_cast<std::int32_t>(f->lines + 1), code};
    return 0;
  }
  // Line feeds counted; a line that outgrows the room ends the file before it.
  std::size_t given = 0;
  const std::size_t arrived = static_cast<std::size_t>(got);
  while (given < arrived) {
    const void* feed = std::memchr(into + given, '\n', arrived - given);
    const std::size_t upto = feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - into) + 1 : arrived;
    const std::size_t part = upto - given - (feed ? 1 : 0);
    if (!has_room(f->line_bytes + part)) {
      f->fault = {kRecordTooLong, static_cast<std::int32_t>(f->lines + 1), 0};
      // Only bytes before the overlong line's part in this block are given, but that line's bytes
      // from earlier blocks were already given.
      return static_cast<long>(given);
    }
    if (feed) {
      ++f->lines;
      f->line_bytes = 0;
    } else {
      f->line_bytes += part;
    }
    given = upto;
  }
  return got;
}

std::uint32_t InspectHost::write_line(FileHandle, const char*, std::size_t) { return EBADF; }

std::uint32_t InspectHost::cut_here(FileHandle) { return EBADF; }

std::uint32_t InspectHost::close(FileHandle file) {
  for (auto it = open_.begin(); it != open_.end(); ++it) {
    if (it->handle == file.value) {
      // The entry and its fault go at close, so fault() and identity() answer only for files still
      // open.
      open_.erase(it);
      break;
    }
  }
  // Closing a file only read cannot lose anything the audit needs.
  platform_.close(file);
  return 0;
}

bool InspectHost::same_file(FileHandle file, const char* name) { return platform_.same_file(file, name); }

std::size_t InspectHost::absolute_name(std::string_view name, char* into, std::size_t room) {
  return platform_.absolute_name(name, into, room);
}

std::size_t InspectHost::error_text(std::uint32_t code, char* into, std::size_t room) {
  return platform_.error_text(code, into, room);
}

void InspectHost::write_standard_error(const char* bytes, std::size_t count) { diagnostics_.append(bytes, count); }

void InspectHost::end_process(Ending ending) {
  std::string text = "corvane-audit: cannot go on";
  std::string said = take_diagnostics();
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
  for (char& c : said) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  if (!said.empty()) text += ": " + said;
  if (ending.kind == Ending::condition) text += " (" + std::to_string(ending.number) + ")";
  text += "\n";
  platform_.write_standard_error(text.data(), text.size());
  ::_exit(2);
}

void InspectHost::wait_forever() {
  for (;;) ::pause();
}

void* InspectHost::resize(void* block, std::size_t size) { return platform_.resize(block, size); }

void InspectHost::release(void* block) { platform_.release(block); }

}  // namespace corvane::audit
