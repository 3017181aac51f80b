/* What the benchmarks' measurers share: the command started as a child of its own, the time
   since a start, and the line that says a command failed. */
#pragma once

#include <stdio.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* argv[1] with its arguments as a child, started now (into *start); -1 if it cannot be made. */
static pid_t startCommand(char** argv, struct timespec* start) {
  clock_gettime(CLOCK_MONOTONIC, start);
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[1], argv + 1);
    perror(argv[1]);
    _exit(127);
  }
  return child;
}

/* The seconds since `start`, on the same clock. */
static double secondsSince(const struct timespec* start) {
  struct timespec end;
  clock_gettime(CLOCK_MONOTONIC, &end);
  return (double)(end.tv_sec - start->tv_sec) + (double)(end.tv_nsec - start->tv_nsec) / 1e9;
}

/* 0 for a command that ended with status 0 or 1 (a tool's "done, with warnings"), else 1 after a
   line on standard error naming the measurer `measurer` and the command. */
static int commandOutcome(const char* measurer, const char* command, int status) {
  if (WIFEXITED(status) && WEXITSTATUS(status) <= 1) return 0;
  fprintf(stderr, "%s: %s ended with status %d\n", measurer, command, status);
  return 1;
}
