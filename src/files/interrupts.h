// The per-platform pieces besides the host's calls: watching for interrupts
// and the process-wide barrier the connection guards rest on.
// posix_interrupts.cc, win32_interrupts.cc.
#ifndef CORVANE_FILES_INTERRUPTS_H_
#define CORVANE_FILES_INTERRUPTS_H_

namespace corvane {

// Starts watching for the interrupts that end a run (POSIX: SIGINT stands for
// control-C, SIGQUIT for control-BREAK, SIGHUP for window-CLOSE); on one,
// end_by_event runs on the watching thread. POSIX: SIGXFSZ is ignored too, so
// that a write past the file-size limit fails like any other. Call once,
// first thing in main.
void watch_interrupts();

// Before a second thread starts: whether raise_process_barrier can work.
bool enable_process_barrier();

// Makes every thread of the process pass a full memory barrier; false when
// the system cannot.
bool raise_process_barrier();

}  // namespace corvane

#endif  // CORVANE_FILES_INTERRUPTS_H_
