/* Runs a command and prints its wall-clock time in seconds and the peak of the memory of the
   programs it started (a browser's processes), summed over all of them: their proportional
   set size (PSS, from /proc/PID/smaps_rollup), sampled every 50 ms, in KiB, for
   scripts/bench-report:
     kvz-bench-report-measure COMMAND [ARGUMENT...]   ->   "SECONDS PEAK_KIB" */
#include <dirent.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "measured_command.h"

enum { maxProcesses = 65536 };

static int parents[maxProcesses];

/* The parent of every process, by its id (0 where there is none). */
static void readParents(void) {
  memset(parents, 0, sizeof parents);
  DIR* folder = opendir("/proc");
  if (folder == NULL) return;
  for (struct dirent* entry; (entry = readdir(folder)) != NULL;) {
    const int pid = atoi(entry->d_name);
    if (pid <= 0 || pid >= maxProcesses) continue;
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", pid);
    FILE* file = fopen(path, "r");
    if (file == NULL) continue;
    char text[1024];
    const size_t count = fread(text, 1, sizeof text - 1, file);
    fclose(file);
    text[count] = '\0';
    const char* end = strrchr(text, ')'); /* the name may hold spaces */
    int parent = 0;
    if (end != NULL && sscanf(end + 1, " %*c %d", &parent) == 1) parents[pid] = parent;
  }
  closedir(folder);
}

static int descendsFrom(int pid, int ancestor) {
  for (int step = 0; pid > 1 && step < 64; ++step) {
    pid = parents[pid];
    if (pid == ancestor) return 1;
  }
  return 0;
}

static long pssOf(int pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/smaps_rollup", pid);
  FILE* file = fopen(path, "r");
  if (file == NULL) return 0;
  char line[256];
  long kib = 0;
  while (fgets(line, sizeof line, file) != NULL) {
    if (sscanf(line, "Pss: %ld kB", &kib) == 1) break;
  }
  fclose(file);
  return kib;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "Usage: kvz-bench-report-measure COMMAND [ARGUMENT...]\n");
    return 2;
  }
  struct timespec start;
  const pid_t child = startCommand(argv, &start);
  if (child < 0) return 2;
  long peak = 0;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    readParents();
    long sum = 0;
    for (int pid = 2; pid < maxProcesses; ++pid) {
      if (parents[pid] != 0 && descendsFrom(pid, child)) sum += pssOf(pid);
    }
    if (sum > peak) peak = sum;
    const struct timespec pause = {0, 50 * 1000 * 1000};
    nanosleep(&pause, NULL);
  }
  printf("%.3f %ld\n", secondsSince(&start), peak);
  return commandOutcome("kvz-bench-report-measure", argv[1], status);
}
