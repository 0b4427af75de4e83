// corvane: combines hourly primary and secondary stream files into day files,
// as the settings file "ship.inp" in the current directory directs.
#include <cstdio>

#include "files/interrupts.h"
#include "run/arguments.h"
#include "run/traversal.h"

int main(int argc, char** argv) {
  if (argc > 1) return corvane::answer_arguments(argc, argv, stdout, stderr);
  corvane::watch_interrupts();
  corvane::run();
}
