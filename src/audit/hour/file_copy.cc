#include "audit/hour/file_copy.h"

#include "files/host.h"

namespace corvane::audit {

std::optional<std::string> copy_of_file(const std::string& resolved_name) {
  Host& files = host();
  const OpenAnswer opened = files.open(resolved_name.c_str(), OpenStatus::old, OpenIntent::inspect);
  if (opened.condition != 0) return std::nullopt;
  std::string bytes;
  char block[65536];
  for (;;) {
    std::uint32_t error = 0;
    const long got = files.read(opened.handle, block, sizeof block, &error);
    if (got < 0) {
      files.close(opened.handle);
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.append(block, static_cast<std::size_t>(got));
  }
  files.close(opened.handle);
  return bytes;
}

}  // namespace corvane::audit
