// A host that passes every call to the real one, except the calls a test has
// told it to fail. Install it with ScopedHost for the length of a test.
#ifndef CORVANE_TESTS_FAKE_HOST_H_
#define CORVANE_TESTS_FAKE_HOST_H_

#include <cstddef>

#include "files/host.h"

namespace corvane {

class FakeHost : public Host {
 public:
  FakeHost() : real_(set_host(nullptr)) { set_host(real_); }

  // errno values to return from the next matching call; 0 means pass through.
  int fail_open = 0;
  // When nonzero, only this many opens fail with fail_open; later ones pass.
  int fail_open_times = 0;
  int fail_close = 0;
  int fail_read = 0;
  int fail_write = 0;
  int fail_cut = 0;
  int fail_lock = 0;
  bool fail_resize = false;
  // When nonzero, a write puts only this many bytes and reports that count.
  std::size_t short_write = 0;
  // When nonzero, reads are limited to this many bytes each.
  std::size_t read_limit = 0;

  int opens_failed = 0;
  int writes = 0;
  int cuts = 0;
  int reads = 0;

  int open(const char* path, int flags, unsigned mode) override {
    if (fail_open && (fail_open_times == 0 || opens_failed < fail_open_times)) {
      ++opens_failed;
      return -fail_open;
    }
    return real_->open(path, flags, mode);
  }
  int close(int fd) override {
    int result = real_->close(fd);
    return fail_close ? fail_close : result;
  }
  long read(int fd, char* into, std::size_t count) override {
    ++reads;
    if (fail_read) return -fail_read;
    if (read_limit && count > read_limit) count = read_limit;
    return real_->read(fd, into, count);
  }
  long write(int fd, const char* from, std::size_t count) override {
    ++writes;
    if (fail_write) return -fail_write;
    if (short_write && count > short_write) count = short_write;
    return real_->write(fd, from, count);
  }
  int cut_here(int fd) override {
    ++cuts;
    if (fail_cut) return fail_cut;
    return real_->cut_here(fd);
  }
  int identify(int fd, FileIdentity* identity) override { return real_->identify(fd, identity); }
  int identify_path(const char* path, FileIdentity* identity) override {
    return real_->identify_path(path, identity);
  }
  int lock(int fd, bool exclusive) override {
    if (fail_lock) return fail_lock;
    return real_->lock(fd, exclusive);
  }
  bool current_directory(char* into, std::size_t size) override {
    return real_->current_directory(into, size);
  }
  void* resize(void* block, std::size_t size) override {
    if (fail_resize) return nullptr;
    return real_->resize(block, size);
  }
  void release(void* block) override { real_->release(block); }

 private:
  Host* real_;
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

#endif  // CORVANE_TESTS_FAKE_HOST_H_
