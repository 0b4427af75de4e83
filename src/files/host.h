// What corvane asks of the operating system, in corvane's own terms: opens
// answer with a condition number, failures with the host's own error code, and
// the process ends with a condition or an event that the host turns into its
// exit status. One implementation per platform (posix_host.cc, win32_host.cc);
// tests put their own in place with set_host.
#ifndef CORVANE_FILES_HOST_H_
#define CORVANE_FILES_HOST_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace corvane {

enum class OpenStatus {
  unknown,  // open an existing file unchanged, or create it empty
  old,      // the file must exist
};

// Opaque outside the host that made it.
struct FileHandle {
  std::intptr_t value = -1;
};

struct OpenAnswer {
  FileHandle handle;
  bool read_only = false;        // only reading was granted (the read-only retry)
  bool on_disk = false;          // a file on disk: its first written line cuts it
  int condition = 0;             // 0 when opened, else 9, 29, 30, 42 or 43
  std::uint32_t host_error = 0;  // the host's code to show before the diagnostic, 0 for none
};

enum class OpenIntent {
  // Read and write, others may only read while it is open, read only when
  // writing is refused, created for `unknown`.
  use,
  // For a program that only looks: reading only, nothing created, nothing held;
  // answers the condition a `use` open would answer now (a file another
  // process holds is 30, a missing one 29, ...).
  inspect,
};

// How the process ends: normally, after a condition, or after an interrupt.
struct Ending {
  enum Kind { normal, condition, event } kind;
  // condition: its number (every condition that ends the process is severe);
  // event: 0 control-C, 1 control-BREAK, 2 window-CLOSE.
  int number;
};

class Host {
 public:
  virtual ~Host() = default;
  // `resolved_name` is at most 256 characters and holds no NUL.
  virtual OpenAnswer open(const char* resolved_name, OpenStatus status, OpenIntent intent) = 0;
  // Bytes read, 0 at the end of the file, or -1 with the host's code in *error.
  virtual long read(FileHandle file, char* into, std::size_t count, std::uint32_t* error) = 0;
  // Writes the whole line, continuing a part taken until the rest is taken
  // too; on a refusal the part of the line already taken is taken back where
  // it only lengthened the file. 0, or the refusal's code.
  virtual std::uint32_t write_line(FileHandle file, const char* bytes, std::size_t count) = 0;
  // Cuts the file behind the current position: 0, or the host's code.
  virtual std::uint32_t cut_here(FileHandle file) = 0;
  // 0, or the host's code; the handle is gone either way.
  virtual std::uint32_t close(FileHandle file) = 0;
  // Whether `name` names the open file (the identity test of a re-open).
  virtual bool same_file(FileHandle file, const char* name) = 0;
  // The name made absolute against the current directory, NUL-terminated;
  // its length, or 0 when that cannot be done or does not fit in `room`.
  virtual std::size_t absolute_name(std::string_view name, char* into, std::size_t room) = 0;
  // The host's text for one of its codes, as the host gives it (maybe with a
  // line end of its own); its length, 0 when the host has none.
  virtual std::size_t error_text(std::uint32_t code, char* into, std::size_t room) = 0;
  virtual void write_standard_error(const char* bytes, std::size_t count) = 0;
  [[noreturn]] virtual void end_process(Ending ending) = 0;
  [[noreturn]] virtual void wait_forever() = 0;
  // realloc: the block at its new size, or nullptr with the old block kept.
  virtual void* resize(void* block, std::size_t size) = 0;
  virtual void release(void* block) = 0;
};

// The host in use: the platform's unless a test has put another in place.
Host& host();
// Puts `replacement` in place (nullptr restores the platform's); returns the previous one.
Host* set_host(Host* replacement);
// host().write_line, with the platform host's called directly rather than
// through the interface: it runs for every line written.
std::uint32_t host_write_line(FileHandle file, const char* bytes, std::size_t count);

}  // namespace corvane

#endif  // CORVANE_FILES_HOST_H_
