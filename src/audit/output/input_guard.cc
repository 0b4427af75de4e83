/*
 * Output targets are recorded here, existing ones by device and inode and missing ones by absolute
 * normal path, and each input the audit opens or names is checked against them. The first match is
 * kept as a conflict sentence, and every later call returns at once.
 */
#include "audit/output/input_guard.h"

#include <filesystem>

namespace corvane::audit {

void InputGuard::add_target(FileIdentity identity, std::string option) {
  targets_.push_back({identity, std::move(option)});
}

void InputGuard::note_input(FileIdentity identity, std::string_view name) {
  if (!conflict_.empty()) return;
  for (const Target& target : targets_) {
    if (target.identity == identity) {
      conflict_ = target.option + " names a file the audit reads: " + std::string(name);
      return;
    }
  }
}

void InputGuard::add_missing_target(std::string path, std::string option) {
  std::string file_name = std::filesystem::path(path).filename().string();
  missing_targets_.push_back({std::move(path), std::move(file_name), std::move(option)});
}

void InputGuard::note_name(std::string_view name) {
  if (!conflict_.empty()) return;
  for (const MissingTarget& target : missing_targets_) {
    // The last part of the name is compared first, so absolute() and normalizing run only for
    // names that could match. For example, "logs/../a.html" gives "a.html".
    const std::size_t slash = name.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    if (last != target.file_name) continue;
    const std::filesystem::path path = std::filesystem::absolute(std::string(name)).lexically_normal();
    if (path.string() == target.path) {
      conflict_ = target.option + " names a file of the run: " + std::string(name);
      return;
    }
  }
}

}  // namespace corvane::audit
