// A file the audit writes besides its report (--html, and later exports):
// never one of its inputs, and never left half written. The bytes go to a
// temporary file in the target's directory, which replaces the target only
// when it is complete; until then an earlier file at that name stays as it was.
#ifndef CORVANE_AUDIT_OUTPUT_OUTPUT_FILE_H_
#define CORVANE_AUDIT_OUTPUT_OUTPUT_FILE_H_

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "audit/output/input_guard.h"

namespace corvane::audit {

class OutputFile {
 public:
  // Makes the temporary file for `target` (named from the current directory),
  // which `option` asked for. Refused, with the reason in *why, when the
  // target is a directory or another file that is not a regular file, when
  // it is one of `inputs_now` (files the audit will read, named before the
  // pass), or when the temporary file cannot be made. The target is shown to
  // `guard`, which then watches every input of the pass.
  static std::unique_ptr<OutputFile> open(const std::string& target, const std::string& option,
                                          const std::vector<std::string>& inputs_now, InputGuard& guard,
                                          std::string* why);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Where the bytes go; a write error shows at commit().
  std::FILE* stream() { return stream_; }
  // The temporary file's path, for a writer that must open the file itself
  // (a library that takes a path); committed the same way.
  const std::string& temporary_path() const { return temporary_; }
  // Flushes, syncs and puts the file in the target's place, unless `guard`
  // saw the target among the inputs. False, with the reason in *why, and
  // nothing at the target changed otherwise.
  bool commit(const InputGuard& guard, std::string* why);
  const std::string& target() const { return target_; }

 private:
  OutputFile(std::string target, std::string temporary, std::FILE* stream, std::string option);

  std::string target_;     // the real place: links followed
  std::string temporary_;  // removed unless committed
  std::FILE* stream_;
  std::string option_;
};

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_OUTPUT_OUTPUT_FILE_H_
