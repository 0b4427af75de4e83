// The files the audit reads, as far as its output files are concerned: every
// file an inspect open reaches is shown to the guard, which remembers only
// the output targets and whether any input was one of them. Its memory stays
// the same however many files the audit reads.
#ifndef CORVANE_AUDIT_OUTPUT_INPUT_GUARD_H_
#define CORVANE_AUDIT_OUTPUT_INPUT_GUARD_H_

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace corvane::audit {

// Which file a name reaches: its device and inode.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

class InputGuard {
 public:
  // An output file the audit means to write, under the option that asked for it.
  void add_target(FileIdentity identity, std::string option);
  // An output file that is not there yet, by its absolute, normal path.
  void add_missing_target(std::string path, std::string option);
  // An input the audit opened (or looked at) under the name `name`.
  void note_input(FileIdentity identity, std::string_view name);
  // A name the audit looks for, whether or not it is there: a target not
  // there yet may not take the place of a file corvane would make.
  void note_name(std::string_view name);
  // The first input that was a target, as a sentence; empty when none was.
  const std::string& conflict() const { return conflict_; }

 private:
  struct Target {
    FileIdentity identity;
    std::string option;
  };
  struct MissingTarget {
    std::string path;
    std::string file_name;  // its last part, looked at first
    std::string option;
  };
  std::vector<Target> targets_;
  std::vector<MissingTarget> missing_targets_;
  std::string conflict_;
};

}  // namespace corvane::audit

#endif  // CORVANE_AUDIT_OUTPUT_INPUT_GUARD_H_
