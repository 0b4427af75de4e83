// The I/O floor of a corvane run: the same files opened, the same 8 KiB
// block reads of every hourly file, and one 44-byte write(2) per record pair
// to the day file, and nothing else. Lines are only counted, never parsed.
//
// Usage: io_floor PRIMARY_PREFIX SECONDARY_PREFIX YEAR FIRST_DAY LAST_DAY
// (run in the directory where corvane would run).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::size_t kBlock = 8192;
constexpr long kPairLimit = 4000;
constexpr char kLine[] = "100.000000 100.000000  270.3  271.1   11.7\r\n";
static_assert(sizeof kLine - 1 == 44);

struct Stream {
  int fd = -1;
  long lines = 0;  // line ends seen so far
  bool at_end = false;
  char block[kBlock];

  void fill() {
    ssize_t got;
    do got = ::read(fd, block, kBlock);
    while (got < 0 && errno == EINTR);
    if (got <= 0) {
      at_end = true;
      return;
    }
    lines += std::count(block, block + got, '\n');
  }

  // Whether `needed` lines (header included) are there.
  bool has(long needed) {
    while (lines < needed && !at_end) fill();
    return lines >= needed;
  }
};

Stream primary, secondary;

void fail(const char* what, const char* name) {
  std::perror(name);
  std::fprintf(stderr, "io_floor: cannot %s %s\n", what, name);
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: io_floor PRIMARY_PREFIX SECONDARY_PREFIX YEAR FIRST_DAY LAST_DAY\n");
    return 2;
  }
  const char* primary_prefix = argv[1];
  const char* secondary_prefix = argv[2];
  int year = std::atoi(argv[3]) % 100;
  int first_day = std::atoi(argv[4]);
  int last_day = std::atoi(argv[5]);

  for (int day = first_day; day <= last_day; ++day) {
    char day_name[32];
    std::snprintf(day_name, sizeof day_name, "ship%02d%03d.dat", year, day);
    int out = ::open(day_name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) fail("create", day_name);
    for (int hour = 0; hour < 24; ++hour) {
      char name[512];
      std::snprintf(name, sizeof name, "%s%02d%03d%02d.p01", primary_prefix, year, day, hour);
      primary = {};
      primary.fd = ::open(name, O_RDONLY | O_CLOEXEC);
      if (primary.fd < 0) continue;
      std::snprintf(name, sizeof name, "%s%02d%03d%02d.p02", secondary_prefix, year, day, hour);
      secondary = {};
      secondary.fd = ::open(name, O_RDONLY | O_CLOEXEC);
      if (secondary.fd >= 0) {
        // Pair n needs the header line and n data lines of both files.
        for (long pair = 1; pair <= kPairLimit; ++pair) {
          if (!primary.has(pair + 1) || !secondary.has(pair + 1)) break;
          if (::write(out, kLine, sizeof kLine - 1) != static_cast<ssize_t>(sizeof kLine - 1))
            fail("write", day_name);
        }
        ::close(secondary.fd);
      }
      ::close(primary.fd);
    }
    if (::close(out) != 0) fail("close", day_name);
  }
  return 0;
}
