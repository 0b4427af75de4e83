/*
 * The output is written to a hidden temporary file beside the resolved target, and the target is
 * replaced only after a commit whose flush, sync, close and rename all succeed. open() refuses
 * targets that are not regular files or that match an input by device and inode, and it registers
 * the target with the InputGuard; commit() then checks that guard first. The destructor closes any
 * open stream and unlinks the temporary unless commit() cleared its path.
 */
#include "audit/output/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace corvane::audit {
namespace {

std::string reason(int error) { return std::strerror(error); }

FileIdentity identity_of(const struct stat& status) { return {status.st_dev, status.st_ino}; }

const char* type_word(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "not a regular file";
}

// umask can only be read by setting it, so 022 is set for a moment and the old mask is put back.
mode_t current_umask() {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

}  // namespace

OutputFile::OutputFile(std::string target, std::string temporary, std::FILE* stream, std::string option)
    : target_(std::move(target)), temporary_(std::move(temporary)), stream_(stream), option_(std::move(option)) {}

OutputFile::~OutputFile() {
  if (stream_ != nullptr) std::fclose(stream_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

std::unique_ptr<OutputFile> OutputFile::open(const std::string& target, const std::string& option,
                                             const std::vector<std::string>& inputs_now, InputGuard& guard,
                                             std::string* why) {
  const std::string shown = option + " " + target;
  if (target.empty()) {
    *why = option + ": no file named";
    return nullptr;
  }
  // Links are followed: the file they lead to is replaced, not the link.
  std::error_code error;
  std::filesystem::path place = std::filesystem::weakly_canonical(std::filesystem::absolute(target), error);
  if (error) {
    *why = shown + ": " + error.message();
    return nullptr;
  }
  struct stat status;
  // A new file gets the mode open(2) would give, 0666 less the umask (0644 under umask 022); an
  // existing target's own permission bits replace this below, because the rename puts a new inode
  // at the target.
  mode_t mode = 0666 & ~current_umask();
  if (::stat(place.c_str(), &status) == 0) {
    if (!S_ISREG(status.st_mode)) {
      *why = shown + " is " + type_word(status.st_mode) + ", not a file the audit may write";
      return nullptr;
    }
    for (const std::string& input : inputs_now) {
      struct stat input_status;
      if (::stat(input.c_str(), &input_status) == 0 && identity_of(input_status) == identity_of(status)) {
        *why = shown + " is a file the audit reads: " + input;
        return nullptr;
      }
    }
    guard.add_target(identity_of(status), shown);
    mode = status.st_mode & 07777;
  } else if (errno == ENOENT) {
    // A target that is not there yet has no inode to compare, so the guard matches it by path
    // instead.
    guard.add_missing_target(place.lexically_normal().string(), shown);
  } else {
    *why = shown + ": " + reason(errno);
    return nullptr;
  }
  // The temporary is named ".<name>.XXXXXX" in the target's own directory, so the later rename
  // stays within one directory; mkostemp replaces the X's.
  std::string hidden = ".";
  hidden += place.filename().string();
  hidden += ".XXXXXX";
  std::string temporary = (place.parent_path() / hidden).string();
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    *why = shown + ": cannot make a file beside it: " + reason(errno);
    return nullptr;
  }
  ::fchmod(fd, mode);
  std::FILE* stream = ::fdopen(fd, "wb");
  if (stream == nullptr) {
    *why = shown + ": " + reason(errno);
    ::close(fd);
    ::unlink(temporary.c_str());
    return nullptr;
  }
  return std::unique_ptr<OutputFile>(new OutputFile(place.string(), std::move(temporary), stream, option));
}

bool OutputFile::commit(const InputGuard& guard, std::string* why) {
  const std::string shown = option_ + " " + target_;
  if (!guard.conflict().empty()) {
    *why = guard.conflict() + "; nothing written";
    return false;
  }
  const bool flushed = std::fflush(stream_) == 0 && !std::ferror(stream_);
  // errno is read right after each step because the next call may overwrite it; a failed flush
  // that left errno at 0 is reported as EIO.
  const int write_error = flushed ? 0 : (errno != 0 ? errno : EIO);
  const bool synced = flushed && ::fsync(::fileno(stream_)) == 0;
  const int sync_error = errno;
  const bool closed = std::fclose(stream_) == 0;
  const int close_error = errno;
  stream_ = nullptr;
  if (!flushed || !synced || !closed) {
    *why = "cannot write " + shown + ": " +
           reason(!flushed ? write_error : !synced ? sync_error : close_error) + "; nothing written";
    return false;
  }
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    *why = "cannot put " + shown + " in place: " + reason(errno);
    return false;
  }
  // Clearing the path keeps the destructor from unlinking the file that now sits at the target.
  temporary_.clear();
  return true;
}

}  // namespace corvane::audit
