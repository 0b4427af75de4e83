// Console-control events on Windows: control-C, control-BREAK and the
// closing of the console window end the run on the thread the system calls
// the handler on.
#include <windows.h>

#include "files/interrupts.h"
#include "files/run_end.h"

namespace corvane {
namespace {

BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT: end_by_event(0);
    case CTRL_BREAK_EVENT: end_by_event(1);
    case CTRL_CLOSE_EVENT: end_by_event(2);
    default: return FALSE;  // log-off and shut-down keep the system's handling
  }
}

}  // namespace

void watch_interrupts() {
  prepare_for_second_thread();
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

bool enable_process_barrier() { return true; }

bool raise_process_barrier() {
  FlushProcessWriteBuffers();
  return true;
}

}  // namespace corvane
