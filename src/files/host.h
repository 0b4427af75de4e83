// The operating-system calls corvane makes, behind one interface so tests
// can stage failures the machine cannot produce on demand.
#ifndef CORVANE_FILES_HOST_H_
#define CORVANE_FILES_HOST_H_

#include <cstddef>
#include <cstdint>

namespace corvane {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool regular = false;  // a file on disk, as opposed to a device, pipe or socket
};

// Every call returns a negative errno (or a nonzero errno) on failure, never
// touching the global errno as its only report.
class Host {
 public:
  virtual ~Host() = default;
  // A descriptor, or -errno.
  virtual int open(const char* path, int flags, unsigned mode) = 0;
  // 0, or an errno.
  virtual int close(int fd) = 0;
  // Bytes read (0 at the end of a file), or -errno.
  virtual long read(int fd, char* into, std::size_t count) = 0;
  // Bytes written, or -errno.
  virtual long write(int fd, const char* from, std::size_t count) = 0;
  // Cuts the file at its current offset: 0, or an errno.
  virtual int cut_here(int fd) = 0;
  // Device, inode and type of an open file: 0, or an errno.
  virtual int identify(int fd, FileIdentity* identity) = 0;
  // Device, inode and type of a named file, links followed: 0, or an errno.
  virtual int identify_path(const char* path, FileIdentity* identity) = 0;
  // Non-blocking whole-file lock on the open file description: 0, or an errno.
  virtual int lock(int fd, bool exclusive) = 0;
  // The current directory into `into`; false when it cannot be had or does not fit.
  virtual bool current_directory(char* into, std::size_t size) = 0;
  // realloc(3): the block at its new size, or nullptr with the old block kept.
  virtual void* resize(void* block, std::size_t size) = 0;
  // free(3).
  virtual void release(void* block) = 0;
};

// The host in use: the POSIX one unless a test has put another in its place.
Host& host();
// host().write, with the POSIX host's called directly rather than through the
// interface: it runs for every line written.
long host_write(int fd, const char* from, std::size_t count);
// Puts `replacement` in place (nullptr restores the POSIX host); returns the previous one.
Host* set_host(Host* replacement);

}  // namespace corvane

#endif  // CORVANE_FILES_HOST_H_
