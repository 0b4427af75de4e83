/*
 * Serves the two hourly files from memory on connections 1 and 2. The constructor closes both
 * connections, puts a MemoryHost in front of the current host and reopens them by the memory
 * names, which MemoryHost answers with its own handles. Every other name and handle passes to the
 * wrapped host. Reads copy from the held bytes and move an offset forward, and writes on them are
 * refused. The destructor closes both connections again and puts the previous host back.
 */
#include "combine/hour_copy.h"

#include <cstdlib>
#include <cstring>

#include "files/connection.h"
#include "files/connection_numbers.h"

namespace corvane {

namespace {

// Index 0 is the primary and 1 the secondary; same_file and file_of rely on this order.
constexpr std::string_view kMemoryNames[2] = {"primary hourly file in memory", "secondary hourly file in memory"};

// Below every handle a platform gives (file descriptors, Windows handles)
// and the test host's.
constexpr std::intptr_t kFirstMemoryHandle = -(std::intptr_t{1} << 20);

}  // namespace

class HourCopyOnConnections::MemoryHost final : public Host {
 public:
  // Each file starts at offset 0 with a view of the copy's bytes.
  MemoryHost(const HourCopy& copy, Host& next) : files_{{copy.primary, 0}, {copy.secondary, 0}}, next_(next) {}

  OpenAnswer open(const char* resolved_name, OpenStatus status, OpenIntent intent) override {
    for (int k = 0; k < 2; ++k) {
      // The comparison is by content, so any string equal to the name matches.
      if (resolved_name != kMemoryNames[k]) continue;
      // Opening again rewinds, so the file can be read from the start once more.
      files_[k].offset = 0;
      OpenAnswer answer;
      // The primary gets -2^20 and the secondary -2^20 - 1.
      answer.handle.value = kFirstMemoryHandle - k;
      answer.read_only = true;
      return answer;
    }
    return next_.open(resolved_name, status, intent);
  }

  long read(FileHandle file, char* into, std::size_t count, std::uint32_t* error) override {
    File* f = file_of(file);
    if (f == nullptr) return next_.read(file, into, count, error);
    // The offset never passes the size, because count is clamped first; at the end the read
    // returns 0 bytes.
    const std::size_t left = f->bytes.size() - f->offset;
    if (count > left) count = left;
    if (count > 0) std::memcpy(into, f->bytes.data() + f->offset, count);
    f->offset += count;
    return static_cast<long>(count);
  }

  std::uint32_t write_line(FileHandle file, const char* bytes, std::size_t count) override {
    return file_of(file) != nullptr ? kNotWritable : next_.write_line(file, bytes, count);
  }
  std::uint32_t cut_here(FileHandle file) override {
    return file_of(file) != nullptr ? kNotWritable : next_.cut_here(file);
  }
  // Closing a memory file only succeeds; the next open resets its offset.
  std::uint32_t close(FileHandle file) override { return file_of(file) != nullptr ? 0 : next_.close(file); }
  bool same_file(FileHandle file, const char* name) override {
    // f - files_ is 0 or 1, matching the order of kMemoryNames.
    if (File* f = file_of(file)) return name == kMemoryNames[f - files_];
    return next_.same_file(file, name);
  }
  std::size_t absolute_name(std::string_view name, char* into, std::size_t room) override {
    for (std::string_view memory : kMemoryNames) {
      if (name != memory) continue;
      // Room must also hold the terminating NUL; when it does not, 0 is returned.
      if (memory.size() + 1 > room) return 0;
      std::memcpy(into, memory.data(), memory.size());
      into[memory.size()] = '\0';
      return memory.size();
    }
    return next_.absolute_name(name, into, room);
  }
  std::size_t error_text(std::uint32_t code, char* into, std::size_t room) override {
    return next_.error_text(code, into, room);
  }
  void write_standard_error(const char* bytes, std::size_t count) override { next_.write_standard_error(bytes, count); }
  [[noreturn]] void end_process(Ending ending) override {
    next_.end_process(ending);
    // Reached only if the next host's end_process returns, which keeps the promise of
    // [[noreturn]].
    std::abort();
  }
  [[noreturn]] void wait_forever() override {
    next_.wait_forever();
    std::abort();
  }
  void* resize(void* block, std::size_t size) override { return next_.resize(block, size); }
  void release(void* block) override { next_.release(block); }

 private:
  // The files are only read: a write is refused as a host refuses a
  // read-only file (the run never writes on connections 1 and 2).
  static constexpr std::uint32_t kNotWritable = 5;

  struct File {
    std::string_view bytes;
    std::size_t offset;
  };
  File* file_of(FileHandle file) {
    // k is 0 or 1 only for the two memory handles; any other handle gives null and goes to the
    // next host.
    const std::intptr_t k = kFirstMemoryHandle - file.value;
    return k == 0 || k == 1 ? &files_[k] : nullptr;
  }

  File files_[2];
  Host& next_;
};

HourCopyOnConnections::HourCopyOnConnections(const HourCopy& copy) {
  // Both slots must be free before they can be reopened through the memory host.
  close_connection(kPrimaryConnection);
  close_connection(kSecondaryConnection);
  memory_ = std::make_unique<MemoryHost>(copy, host());
  // set_host returns the host it replaces, which the destructor restores.
  previous_ = set_host(memory_.get());
  open_connection(kPrimaryConnection, kMemoryNames[0], OpenStatus::old, Recovery::none);
  open_connection(kSecondaryConnection, kMemoryNames[1], OpenStatus::old, Recovery::none);
}

HourCopyOnConnections::~HourCopyOnConnections() {
  close_connection(kPrimaryConnection);
  close_connection(kSecondaryConnection);
  set_host(previous_);
}

}  // namespace corvane
