// The one host of the tests and fuzz targets. Files live in memory, or, for a
// host made with `pass_through`, every file not put in memory is the real
// host's. Either way a test can stage the failures a machine will not give on
// demand and count the calls. Put it in place with ScopedHost.
#ifndef CORVANE_TESTS_TEST_HOST_H_
#define CORVANE_TESTS_TEST_HOST_H_

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "files/condition.h"
#include "files/host.h"

namespace corvane {

// Host codes for staged failures, as the platform's host names them.
constexpr std::uint32_t kHostIoError = EIO;
constexpr std::uint32_t kHostNoSpace = ENOSPC;

class TestHost : public Host {
 public:
  enum Files { in_memory, pass_through };

  // Read sizes for one file: each read hands out at most the next size
  // (cycling); an empty plan hands out all that is asked for.
  using ReadPlan = std::vector<std::size_t>;

  struct File {
    std::string path;
    std::string bytes;
    ReadPlan plan;
    std::size_t next_size = 0;
    std::size_t offset = 0;
  };

  // In memory, names resolve against `directory`.
  explicit TestHost(Files files = in_memory, std::string directory = "/mem")
      : files_(files), directory_(std::move(directory)), real_(set_host(nullptr)) {
    set_host(real_);
  }

  // ---- Staged failures, in the program's terms.
  // An answer for the next opens (its condition nonzero): all of them, or
  // only the first `fail_open_times` when that is nonzero.
  OpenAnswer fail_open;
  int fail_open_times = 0;
  // The next opens succeed, but only for reading (the read-only retry).
  bool open_read_only = false;
  // Host codes returned by the matching calls; 0 passes through.
  std::uint32_t fail_close = 0;
  std::uint32_t fail_read = 0;
  std::uint32_t fail_write = 0;
  std::uint32_t fail_cut = 0;
  bool fail_resize = false;
  // When nonzero, reads are limited to this many bytes each.
  std::size_t read_limit = 0;
  // In memory, the line buffer may not grow past this many bytes.
  std::size_t memory_cap = std::size_t{64} << 20;

  // ---- Counts.
  int opens_failed = 0;
  int reads = 0;
  int writes = 0;
  int cuts = 0;

  // Puts a file in memory (replacing one of the same name); `name` is
  // resolved like a program's name.
  void add(const std::string& name, std::string bytes, ReadPlan plan = {}) {
    const std::string path = absolute(name);
    if (File* f = memory_file(path)) {
      *f = File{path, std::move(bytes), std::move(plan)};
      return;
    }
    memory_.push_back(File{path, std::move(bytes), std::move(plan)});
  }
  // The bytes of a file in memory ("" for none).
  const std::string& bytes_of(const std::string& name) {
    static const std::string none;
    File* f = memory_file(absolute(name));
    return f ? f->bytes : none;
  }
  bool has(const std::string& name) { return memory_file(absolute(name)) != nullptr; }

  OpenAnswer open(const char* name, OpenStatus status, OpenIntent intent) override {
    if (fail_open.condition != 0 && (fail_open_times == 0 || opens_failed < fail_open_times)) {
      ++opens_failed;
      return fail_open;
    }
    OpenAnswer answer;
    if (File* f = memory_file(name)) {
      f->offset = 0;
      f->next_size = 0;
      answer.handle.value = kFirstMemoryHandle + (f - memory_.data());
    } else if (files_ == pass_through) {
      answer = real_->open(name, status, intent);
    } else if (status == OpenStatus::old || intent == OpenIntent::inspect) {
      answer.condition = kFileNotFound;
      return answer;
    } else {
      memory_.push_back(File{name, {}, {}});
      answer.handle.value = kFirstMemoryHandle + static_cast<std::intptr_t>(memory_.size() - 1);
    }
    if (answer.condition == 0 && is_memory(answer.handle)) {
      answer.on_disk = true;
      answer.read_only = intent == OpenIntent::inspect;
    }
    if (answer.condition == 0 && open_read_only) answer.read_only = true;
    return answer;
  }

  long read(FileHandle file, char* into, std::size_t count, std::uint32_t* error) override {
    ++reads;
    if (fail_read) {
      *error = fail_read;
      return -1;
    }
    if (read_limit && count > read_limit) count = read_limit;
    if (!is_memory(file)) return real_->read(file, into, count, error);
    File& f = memory(file);
    if (!f.plan.empty()) {
      std::size_t limit = f.plan[f.next_size++ % f.plan.size()];
      if (count > limit) count = limit;
    }
    std::size_t left = f.bytes.size() - f.offset;
    if (count > left) count = left;
    std::memcpy(into, f.bytes.data() + f.offset, count);
    f.offset += count;
    return static_cast<long>(count);
  }

  std::uint32_t write_line(FileHandle file, const char* bytes, std::size_t count) override {
    ++writes;
    if (fail_write) return fail_write;
    if (!is_memory(file)) return real_->write_line(file, bytes, count);
    File& f = memory(file);
    if (f.bytes.size() < f.offset + count) f.bytes.resize(f.offset + count);
    std::memcpy(f.bytes.data() + f.offset, bytes, count);
    f.offset += count;
    return 0;
  }

  std::uint32_t cut_here(FileHandle file) override {
    ++cuts;
    if (fail_cut) return fail_cut;
    if (!is_memory(file)) return real_->cut_here(file);
    File& f = memory(file);
    f.bytes.resize(f.offset);
    return 0;
  }

  std::uint32_t close(FileHandle file) override {
    std::uint32_t result = is_memory(file) ? 0 : real_->close(file);
    return fail_close ? fail_close : result;
  }

  bool same_file(FileHandle file, const char* name) override {
    if (!is_memory(file)) return real_->same_file(file, name);
    File* f = memory_file(name);
    return f && f == &memory(file);
  }

  std::size_t absolute_name(std::string_view name, char* into, std::size_t room) override {
    if (files_ == pass_through) return real_->absolute_name(name, into, room);
    if (name.empty()) return 0;
    std::string path = name.front() == '/' ? std::string(name) : directory_ + "/" + std::string(name);
    if (path.size() + 1 > room) return 0;
    std::memcpy(into, path.c_str(), path.size() + 1);
    return path.size();
  }

  std::size_t error_text(std::uint32_t code, char* into, std::size_t room) override {
    return real_->error_text(code, into, room);
  }
  void write_standard_error(const char* bytes, std::size_t count) override {
    real_->write_standard_error(bytes, count);
  }
  [[noreturn]] void end_process(Ending ending) override {
    real_->end_process(ending);
    std::abort();
  }
  [[noreturn]] void wait_forever() override {
    real_->wait_forever();
    std::abort();
  }

  void* resize(void* block, std::size_t size) override {
    if (fail_resize || (files_ == in_memory && size > memory_cap)) return nullptr;
    return real_->resize(block, size);
  }
  void release(void* block) override { real_->release(block); }

 private:
  static constexpr std::intptr_t kFirstMemoryHandle = std::intptr_t{1} << 30;

  std::string absolute(const std::string& name) {
    char path[1024];
    std::size_t length = absolute_name(name, path, sizeof path);
    return length ? std::string(path, length) : name;
  }
  File* memory_file(std::string_view path) {
    for (File& f : memory_)
      if (f.path == path) return &f;
    return nullptr;
  }
  bool is_memory(FileHandle file) const { return file.value >= kFirstMemoryHandle; }
  File& memory(FileHandle file) {
    std::size_t k = static_cast<std::size_t>(file.value - kFirstMemoryHandle);
    if (k >= memory_.size()) std::abort();  // a handle this host never gave
    return memory_[k];
  }

  Files files_;
  std::string directory_;
  Host* real_;
  std::vector<File> memory_;
};

// Puts a host in place for the life of this object.
class ScopedHost {
 public:
  explicit ScopedHost(Host* replacement) : previous_(set_host(replacement)) {}
  ~ScopedHost() { set_host(previous_); }
  ScopedHost(const ScopedHost&) = delete;
  ScopedHost& operator=(const ScopedHost&) = delete;

 private:
  Host* previous_;
};

}  // namespace corvane

#endif  // CORVANE_TESTS_TEST_HOST_H_
