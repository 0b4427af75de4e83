// Runs a command and prints what it cost: wall time, user and system CPU and
// peak resident set, as "wall_ns user_us sys_us maxrss_kib status" on one line.
// The child is started from this small process, so its peak resident set is
// its own (a child of a large process inherits that process's peak until the
// exec). Uses only POSIX calls.
//
// Usage: measured COMMAND [ARGUMENT...]
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: measured COMMAND [ARGUMENT...]\n");
    return 2;
  }
  timespec start, stop;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t child;
  int error = posix_spawnp(&child, argv[1], nullptr, nullptr, argv + 1, environ);
  if (error != 0) {
    std::fprintf(stderr, "measured: cannot start %s\n", argv[1]);
    return 127;
  }
  int status = 0;
  rusage usage;
  while (wait4(child, &status, 0, &usage) < 0) {
  }
  clock_gettime(CLOCK_MONOTONIC, &stop);
  long long wall = (stop.tv_sec - start.tv_sec) * 1000000000LL + (stop.tv_nsec - start.tv_nsec);
  auto micros = [](const timeval& t) { return t.tv_sec * 1000000LL + t.tv_usec; };
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%lld %lld %lld %ld %d\n", wall, micros(usage.ru_utime), micros(usage.ru_stime), usage.ru_maxrss,
              code);
  return 0;
}
