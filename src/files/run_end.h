// The end of a run, whichever way it comes: after the last day, after a
// severe condition on the main thread, or after an interrupt on the thread
// that watches for them while the main thread may be inside a line.
//
// The rules that make that safe:
// - Every operation on a connection holds its guard; a line's write and its
//   first-write cut hold the record guard as well, so an end comes before
//   both or after both.
// - The end begins once (`end_begun`, exchanged); the thread that begins it
//   is the only one that closes anything and ends the process. A thread that
//   finds the end under way waits for the process to end instead of printing
//   a second line or ending with its own status.
// - No locked instruction per line: the main thread marks a guard held and
//   then looks whether the end has begun; the ending thread announces the end
//   and makes every thread pass a full barrier (a process-wide one from the
//   host, else each guard keeps a full fence of its own) before it takes any
//   guard with try_lock. So either it sees the guard held and leaves that
//   connection alone, or the main thread sees the announcement and gives way
//   for good. The announcement a guard looks at is `look_further`: with the
//   barrier it is set only with the end, so the usual lock is two stores at
//   most and one test; without it, it is always set and the guard takes the
//   fence and looks at `end_begun`.
// - The ending thread waits for a line under way (two seconds at most, for a
//   write that hangs), then closes every connection it can take and keeps it
//   held, so no other thread starts an operation on it.
#ifndef CORVANE_FILES_RUN_END_H_
#define CORVANE_FILES_RUN_END_H_

#include <atomic>
#include <chrono>

#include "files/condition.h"
#include "files/host.h"

namespace corvane {

namespace run_end {
// Set once, by the thread that ends the run, before it looks at any guard.
extern std::atomic<bool> end_begun;
// Whether this thread is the one ending the run.
extern thread_local bool ending_here;
// Whether the ending thread raises a process-wide barrier, so that a guard
// needs no fence of its own. Decided before a second thread exists.
extern bool barrier_on_request;
// Whether a guard must look past its own flag: set from the start when
// guards keep a fence of their own, else by the ending thread (release,
// after end_begun, before its barrier). Clear, a guard tests nothing else.
extern std::atomic<bool> look_further;
}  // namespace run_end

// A flag with a mutex's lock, try_lock and unlock (see above).
class Guard {
 public:
  [[gnu::hot]] void lock() {
    held_.store(true, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (run_end::look_further.load(std::memory_order_relaxed)) [[unlikely]]
      look_at_end(nullptr);
    std::atomic_thread_fence(std::memory_order_acquire);
  }
  // lock() of this guard and `inner` together, with one look at the end:
  // both are marked held before it, so each keeps the rules above.
  [[gnu::hot]] void lock_with(Guard& inner) {
    held_.store(true, std::memory_order_relaxed);
    inner.held_.store(true, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (run_end::look_further.load(std::memory_order_relaxed)) [[unlikely]]
      look_at_end(&inner);
    std::atomic_thread_fence(std::memory_order_acquire);
  }
  bool try_lock() { return !held_.exchange(true, std::memory_order_acq_rel); }
  void unlock() { held_.store(false, std::memory_order_release); }
  // Tries until `wait` has passed.
  bool try_lock_for(std::chrono::milliseconds wait);

 private:
  // After the flags are marked held and look_further was seen set: the
  // guard's own fence when there is no barrier, then the look at the end.
  void look_at_end(Guard* inner) {
    if (!run_end::barrier_on_request) {
      std::atomic_thread_fence(std::memory_order_seq_cst);
    } else {
      // Set by the ending thread after end_begun: the end is seen below.
      std::atomic_thread_fence(std::memory_order_acquire);
    }
    if (run_end::end_begun.load(std::memory_order_relaxed) && !run_end::ending_here) {
      // Another thread ends the process; this one never goes on.
      if (inner != nullptr) inner->held_.store(false, std::memory_order_release);
      held_.store(false, std::memory_order_release);
      host().wait_forever();
    }
  }

  std::atomic<bool> held_{false};
};

// Held from the write of a line to the end of its first-write cut.
extern Guard record_guard;

// Call before a second thread is started.
void prepare_for_second_thread();

// Begins the end: only the first call closes anything (every connection not
// in use, each kept held afterwards); a later call on the same thread
// returns, one on another thread waits for the process to end.
void close_at_end();

// The normal end: closes everything, prints nothing, status 0.
[[noreturn]] void end_run();

// After a severe condition's diagnostic line: closes everything and ends
// the process with the condition.
[[noreturn]] void end_after_condition(Condition condition);

// What the interrupt watcher does for an event (0 control-C, 1 control-BREAK,
// 2 window-CLOSE): the condition 200 line, close everything, end with the event.
[[noreturn]] void end_by_event(int event);

// Ends the process at once; nothing is closed.
[[noreturn]] void end_process_now(Ending ending);

// For fuzz harnesses only, never set by the program: a severe condition calls
// `hook` with its number right after the diagnostic line, before anything is
// closed; the hook must not return (it throws), and the run does not end.
using FatalHook = void (*)(int condition_number);
void set_fatal_hook(FatalHook hook);

}  // namespace corvane

#endif  // CORVANE_FILES_RUN_END_H_
