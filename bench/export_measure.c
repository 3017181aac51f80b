/* Runs a command and prints its wall-clock time in seconds and its peak resident memory in
   KiB (ru_maxrss of that child alone), for scripts/bench-export:
     kvz-bench-export-measure COMMAND [ARGUMENT...]   ->   "SECONDS KIB" */
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "measured_command.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "Usage: kvz-bench-export-measure COMMAND [ARGUMENT...]\n");
    return 2;
  }
  struct timespec start;
  const pid_t child = startCommand(argv, &start);
  if (child < 0) return 2;
  int status = 0;
  struct rusage usage;
  if (wait4(child, &status, 0, &usage) < 0) return 2;
  printf("%.3f %ld\n", secondsSince(&start), usage.ru_maxrss);
  return commandOutcome("kvz-bench-export-measure", argv[1], status);
}
