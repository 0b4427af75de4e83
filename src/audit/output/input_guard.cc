#include "audit/output/input_guard.h"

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

}  // namespace corvane::audit
