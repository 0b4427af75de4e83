#include <pthread.h>
#include <signal.h>

#if defined(__linux__)
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "files/interrupts.h"
#include "files/run_end.h"

namespace corvane {
namespace {

sigset_t watched_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGQUIT);
  sigaddset(&set, SIGHUP);
  return set;
}

void* wait_for_interrupt(void*) {
  sigset_t set = watched_signals();
  for (;;) {
    int signal_number = 0;
    if (sigwait(&set, &signal_number) != 0) continue;
    switch (signal_number) {
      case SIGINT: end_by_event(0);
      case SIGQUIT: end_by_event(1);
      case SIGHUP: end_by_event(2);
      default: break;
    }
  }
}

}  // namespace

void watch_interrupts() {
  // A write past the file-size limit fails with EFBIG and ends the run as a
  // failed write does, instead of killing the process part way through a line.
  signal(SIGXFSZ, SIG_IGN);
  sigset_t set = watched_signals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  prepare_for_second_thread();
  pthread_t watcher;
  if (pthread_create(&watcher, nullptr, wait_for_interrupt, nullptr) == 0) {
    pthread_detach(watcher);
  } else {
    // Without a watcher the signals keep their default effect.
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  }
}

bool enable_process_barrier() {
#if defined(__linux__) && defined(SYS_membarrier)
  return ::syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
#else
  return false;
#endif
}

bool raise_process_barrier() {
#if defined(__linux__) && defined(SYS_membarrier)
  return ::syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0;
#else
  return false;
#endif
}

}  // namespace corvane
