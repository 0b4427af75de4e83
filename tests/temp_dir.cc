// The file helpers of the tests that are the same on every system.
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "temp_dir.h"

namespace corvane::testing {

// Both go through the free helpers, with the name joined to the directory path.
void TempDir::write(std::string_view name, std::string_view bytes) const { write_file(file(name), bytes); }
std::string TempDir::read(std::string_view name) const { return read_file(file(name)); }

void write_file(const std::string& path, std::string_view bytes) {
  // trunc replaces any existing content; binary mode keeps bytes such as CR LF unchanged.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream state after the write catches both a failed open and a failed write.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream all;
  // Streaming the whole buffer reads the file to its end in one step.
  all << in.rdbuf();
  return all.str();
}

}  // namespace corvane::testing
