/*
 * Reads a whole file through the current host into bytes, 64 KiB per read until a read returns 0.
 * After a successful open it closes the handle on every path. bytes is cleared first, so a failed
 * open leaves it empty, while a failed read leaves the blocks read before it.
 */
#include "audit/hour/file_copy.h"

#include "files/host.h"

namespace corvane::audit {

bool copy_of_file(const std::string& resolved_name, std::string& bytes) {
  Host& files = host();
  bytes.clear();
  const OpenAnswer opened = files.open(resolved_name.c_str(), OpenStatus::old, OpenIntent::inspect);
  if (opened.condition != 0) return false;
  char block[65536];
  for (;;) {
    std::uint32_t error = 0;
    const long got = files.read(opened.handle, block, sizeof block, &error);
    if (got < 0) {
      files.close(opened.handle);
      return false;
    }
    if (got == 0) break;
    bytes.append(block, static_cast<std::size_t>(got));
  }
  files.close(opened.handle);
  return true;
}

}  // namespace corvane::audit
