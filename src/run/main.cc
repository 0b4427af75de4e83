// corvane: combines hourly primary and secondary stream files into day files,
// as the settings file "ship.inp" in the current directory directs.
#include "files/interrupts.h"
#include "run/traversal.h"

int main() {
  corvane::watch_interrupts();
  corvane::run();
}
