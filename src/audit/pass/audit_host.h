// The audit's host: the platform's, but an open only looks (read only,
// nothing created, nothing held, the lock probe kept), never waits and never
// opens what is not a file, and a file that cannot be read to its end gives
// an end of file to the pass with the fault kept for the report. Every input
// it opens is shown to the output files' guard.
#ifndef CORVANE_AUDIT_PASS_AUDIT_HOST_H_
#define CORVANE_AUDIT_PASS_AUDIT_HOST_H_

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "audit/output/input_guard.h"
#include "files/host.h"

namespace corvane::audit {

// What lies where a file is expected.
enum class FileKind : std::uint8_t { regular, fifo, socket, character_device, block_device, other };

const char* name_of(FileKind kind);  // "fifo", "socket", ...

FileKind kind_of(mode_t mode);

// Why a file could not be read to its end: the condition corvane would end
// its run with (39 a read error, 22 a line too long for memory) and the line
// it was reading, from 1.
struct ReadFault {
  int condition = 0;
  std::int32_t line = 0;
  std::uint32_t host_error = 0;
};

class InspectHost final : public Host {
 public:
  // `platform`: the host that reads, closes and names; `guard` may be null.
  InspectHost(Host& platform, InputGuard* guard);

  // The longest line a file may give before it counts as too long for
  // memory; beyond 1 MiB a line must also find the memory to grow into.
  std::size_t line_room = std::numeric_limits<std::size_t>::max();

  // What the last open found that was not a file, or regular.
  FileKind refused_kind() const { return refused_kind_; }
  // Whether an open file has a fault.
  bool any_fault() const;
  // The fault of the open file named `name`, or null.
  const ReadFault* fault(std::string_view name) const;
  // Whether the open file named `name` was found and has an identity.
  bool identity(std::string_view name, FileIdentity* out) const;
  // Whether corvane could open `name` for writing (else it falls back to
  // reading only); for a missing file, whether it could create it.
  static bool writable(const std::string& name);
  // The text of the diagnostic lines corvane's code wrote, and forgets them.
  std::string take_diagnostics();

  OpenAnswer open(const char* resolved_name, OpenStatus status, OpenIntent intent) override;
  long read(FileHandle file, char* into, std::size_t count, std::uint32_t* error) override;
  std::uint32_t write_line(FileHandle file, const char* bytes, std::size_t count) override;
  std::uint32_t cut_here(FileHandle file) override;
  std::uint32_t close(FileHandle file) override;
  bool same_file(FileHandle file, const char* name) override;
  std::size_t absolute_name(std::string_view name, char* into, std::size_t room) override;
  std::size_t error_text(std::uint32_t code, char* into, std::size_t room) override;
  void write_standard_error(const char* bytes, std::size_t count) override;
  // Something corvane's code could not go on from (never an hourly file's
  // fault): "corvane-audit: " and what it said, status 2.
  [[noreturn]] void end_process(Ending ending) override;
  [[noreturn]] void wait_forever() override;
  void* resize(void* block, std::size_t size) override;
  void release(void* block) override;

 private:
  struct OpenFile {
    std::intptr_t handle;
    std::string name;
    FileIdentity identity;
    std::int64_t lines = 0;       // line feeds given so far
    std::size_t line_bytes = 0;   // bytes given since the last line feed
    ReadFault fault;
  };
  OpenFile* find(FileHandle file);
  const OpenFile* find(std::string_view name) const;
  bool has_room(std::size_t line_bytes) const;

  Host& platform_;
  InputGuard* guard_;
  FileKind refused_kind_ = FileKind::regular;
  std::vector<OpenFile> open_;
  std::string diagnostics_;
};

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_PASS_AUDIT_HOST_H_
