/* Runs a command and prints its wall-clock time in seconds and its peak resident memory in
   KiB (ru_maxrss of that child alone), for scripts/bench-export:
     kvz-bench-export-measure COMMAND [ARGUMENT...]   ->   "SECONDS KIB" */
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "Usage: kvz-bench-export-measure COMMAND [ARGUMENT...]\n");
    return 2;
  }
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    execvp(argv[1], argv + 1);
    perror(argv[1]);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(child, &status, 0, &usage) < 0) return 2;
  clock_gettime(CLOCK_MONOTONIC, &end);
  const double seconds =
      (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9;
  printf("%.3f %ld\n", seconds, usage.ru_maxrss);
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
    fprintf(stderr, "kvz-bench-export-measure: %s ended with status %d\n", argv[1], status);
    return 1;
  }
  return 0;
}
