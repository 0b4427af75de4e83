#include "files/run_end.h"

#include <cstdlib>
#include <thread>

#include "files/connection_table.h"
#include "files/diagnostics.h"
#include "files/interrupts.h"

namespace corvane {

namespace run_end {
std::atomic<bool> end_begun{false};
thread_local bool ending_here = false;
bool barrier_on_request = false;
std::atomic<bool> look_further{true};
}  // namespace run_end

Guard record_guard;

namespace {

FatalHook fatal_hook = nullptr;

// Closes every connection not in use by another thread and keeps it held.
void close_every() {
  for (Connection& c : connections) {
    if (!c.assigned) continue;
    // A connection in use by the other thread is left as it is.
    if (!c.in_use.try_lock()) continue;
    std::uint32_t error = c.state.connected() ? release(c) : 0;
    if (error != 0) c.in_use.unlock();
    // A close that fails while the run ends shows no host line.
    if (error != 0) show_diagnostic(kCloseError, c.number, c.resolved_name());
  }
}

}  // namespace

bool Guard::try_lock_for(std::chrono::milliseconds wait) {
  const auto until = std::chrono::steady_clock::now() + wait;
  while (!try_lock()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void prepare_for_second_thread() {
  run_end::barrier_on_request = enable_process_barrier();
  run_end::look_further.store(!run_end::barrier_on_request, std::memory_order_relaxed);
}

void close_at_end() {
  if (run_end::end_begun.exchange(true, std::memory_order_seq_cst)) {
    if (!run_end::ending_here) host().wait_forever();
    return;
  }
  run_end::ending_here = true;
  run_end::look_further.store(true, std::memory_order_release);
  // The announcement reaches every thread before any guard is looked at.
  if (!run_end::barrier_on_request || !raise_process_barrier())
    std::atomic_thread_fence(std::memory_order_seq_cst);
  (void)record_guard.try_lock_for(std::chrono::seconds(2));
  close_every();
}

void end_run() {
  close_at_end();
  end_process_now({Ending::normal, 0});
}

void end_after_condition(Condition condition) {
  if (fatal_hook) fatal_hook(static_cast<int>(condition_value(condition) & 0xFFFFu));
  close_at_end();
  end_process_now({Ending::condition, static_cast<int>(condition_value(condition) & 0xFFFFu)});
}

void end_by_event(int event) {
  static const char* const texts[] = {"control-C", "control-BREAK", "window-CLOSE"};
  show_event_diagnostic(texts[event >= 0 && event < 3 ? event : 0]);
  close_at_end();
  end_process_now({Ending::event, event});
}

void end_process_now(Ending ending) {
  host().end_process(ending);
  std::abort();  // a host's end_process does not return
}

void set_fatal_hook(FatalHook hook) { fatal_hook = hook; }

}  // namespace corvane
