// Interrupts that end a run: SIGINT (control-C), SIGQUIT (control-BREAK) and
// SIGHUP (the console going away).
#ifndef CORVANE_FILES_INTERRUPTS_H_
#define CORVANE_FILES_INTERRUPTS_H_

namespace corvane {

// Blocks the three signals in the calling thread (and every thread it starts
// later) and starts a thread that waits for them. On one it prints the
// condition 200 line, closes what is not in use and ends the process with
// 128 + the signal number. Call once, first thing in main.
void watch_interrupts();

// The text of an interrupt's event, such as "control-C"; nullptr for others.
const char* interrupt_event(int signal_number);

}  // namespace corvane

#endif  // CORVANE_FILES_INTERRUPTS_H_
