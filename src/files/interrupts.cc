/*
 * Turns the three interrupt signals into an orderly end of the run: watch_interrupts blocks them
 * and starts a detached thread that waits for them with sigwait. When one arrives, that thread
 * shows the event's diagnostic line, closes the connections and exits with 128 plus the signal
 * number.
 */
#include "files/interrupts.h"

#include <pthread.h>
#include <signal.h>

#include "files/connection.h"
#include "files/diagnostics.h"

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
    const char* event = interrupt_event(signal_number);
    if (!event) continue;
    show_event_diagnostic(event);
    close_at_exit();
    exit_process(128 + signal_number);
  }
}

}  // namespace

const char* interrupt_event(int signal_number) {
  switch (signal_number) {
    case SIGINT: return "control-C";
    case SIGQUIT: return "control-BREAK";
    case SIGHUP: return "window-CLOSE";
    default: return nullptr;
  }
}

void watch_interrupts() {
  sigset_t set = watched_signals();
  // The signals are blocked before the thread is created so that it inherits the mask, and sigwait
  // rather than the default action receives them.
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

}  // namespace corvane
