// kvz-bench-driver: times the respondent's turn of kvz against two baseline loops: the bare one,
// and the journalled one (kvz-bench-baseline --journal), which keeps kvz's journal promise at
// the least cost. Each program runs at its own pseudo-terminal (80x25) as its controlling
// terminal; the driver registers a respondent in kvz, then drives all three over every item in
// turn: it waits until a screen has arrived whole, pauses, types the key and takes the time
// until the next screen has arrived whole. With a 20 ms pause before each key this is done in
// several rounds, each with fresh programs, so that the p99 rests on enough turns; then once with
// no pause.
//
// It also times kvz's start-up to its first banner line, the CPU time kvz and the baseline use
// while 10 s pass at an item, and the peak resident memory of both.
//
// Usage: kvz-bench-driver KVZ BASELINE FOLDER
// FOLDER holds a questionnaire (kvz.cfg and its files) made by scripts/bench.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdarg.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "item_screens.h"

enum {
  pauseBeforeKeyMs = 20,
  waitLimitMs = 10000,  // for each screen, prompt and ending
  idleSeconds = 10,
  extraStarts = 10,  // start-ups timed besides those of the runs
  pausedRounds = 8,  // runs with the pause, their turns taken together
  terminalRows = 25,
  terminalColumns = 80,
};

typedef struct {
  const char* name;
  pid_t pid;  // 0 once reaped
  int master;
  Bytes out;             // everything the program has written
  size_t seen;           // output before this has been matched or passed over
  long long lastReadNs;  // when the latest bytes arrived
  long long execNs;      // when the child called execv
  int ended;             // its side of the terminal is closed
} Program;

enum { programCount = 3 };  // kvz, the bare loop, the journalled loop

static Program* running[programCount];  // programs to stop when the bench fails

static long long nowNs(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

// The CPU time the driver itself has used.
static long long driverCpuNs(void) {
  struct timespec used;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
  return (long long)used.tv_sec * 1000000000LL + used.tv_nsec;
}

static void pauseMs(int milliseconds) {
  struct timespec pause = {milliseconds / 1000, (long)(milliseconds % 1000) * 1000000L};
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &pause, &pause) == EINTR) {
  }
}

// Ends a program we started: SIGTERM, then SIGKILL if it does not go within a second.
static void stopProgram(Program* program) {
  if (program->pid <= 0) return;
  kill(program->pid, SIGTERM);
  for (int tries = 0; tries < 100; ++tries) {
    if (waitpid(program->pid, NULL, WNOHANG) == program->pid) {
      program->pid = 0;
      return;
    }
    pauseMs(10);
  }
  kill(program->pid, SIGKILL);
  waitpid(program->pid, NULL, 0);
  program->pid = 0;
}

// The last bytes a program wrote, with control bytes as \xNN.
static void printTail(const Program* program) {
  const size_t shown = 160;
  const size_t from = program->out.length > shown ? program->out.length - shown : 0;
  fprintf(stderr, "bench: the last output of %s: \"", program->name);
  for (size_t i = from; i < program->out.length; ++i) {
    const unsigned char byte = (unsigned char)program->out.bytes[i];
    if (byte < 0x20 || byte == 0x7F || byte == '"' || byte == '\\') {
      fprintf(stderr, "\\x%02X", byte);
    } else {
      fputc(byte, stderr);
    }
  }
  fprintf(stderr, "\"\n");
}

// Reports a failure, stops every program still running and exits with status 1.
static void fail(const Program* program, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  fprintf(stderr, "bench: ");
  vfprintf(stderr, format, arguments);
  fprintf(stderr, "\n");
  va_end(arguments);
  if (program != NULL) printTail(program);
  for (int i = 0; i < programCount; ++i) {
    if (running[i] != NULL) stopProgram(running[i]);
  }
  exit(1);
}

static void describeStatus(int status, char* text, size_t size) {
  if (WIFEXITED(status)) {
    snprintf(text, size, "exit status %d", WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    snprintf(text, size, "signal %d", WTERMSIG(status));
  } else {
    snprintf(text, size, "status %d", status);
  }
}

// The program's side of the terminal closed while we waited for `what`.
static void failEnded(Program* program, const char* what) {
  char status[64] = "still running";
  for (int tries = 0; tries < 100 && program->pid > 0; ++tries) {
    int raw;
    if (waitpid(program->pid, &raw, WNOHANG) == program->pid) {
      describeStatus(raw, status, sizeof status);
      program->pid = 0;
      break;
    }
    pauseMs(10);
  }
  fail(program, "%s ended (%s) while %s was awaited", program->name, status, what);
}

// The bytes as the driver reads them: the terminal's output processing (ONLCR, on by default,
// as at a terminal emulator) turns every LF the program writes into CR LF.
static Bytes arriving(const char* bytes, size_t length) {
  Bytes result = {NULL, 0, 0};
  appendBytes(&result, "", 0);
  for (size_t i = 0; i < length; ++i) {
    if (bytes[i] == '\n') appendBytes(&result, "\r", 1);
    appendBytes(&result, &bytes[i], 1);
  }
  return result;
}

static Bytes arrivingText(const char* text) {
  return arriving(text, strlen(text));
}

static void startProgram(Program* program, const char* name, char* const argv[],
                         const char* folder) {
  *program = (Program){.name = name};
  int slave;
  struct winsize size = {.ws_row = terminalRows, .ws_col = terminalColumns};
  if (openpty(&program->master, &slave, NULL, NULL, &size) != 0) fail(NULL, "openpty failed");
  fcntl(program->master, F_SETFD, FD_CLOEXEC);
  int stamp[2];  // the child's exec time
  if (pipe2(stamp, O_CLOEXEC) != 0) fail(NULL, "pipe2 failed");

  program->pid = fork();
  if (program->pid < 0) fail(NULL, "fork failed");
  if (program->pid == 0) {
    setsid();
    if (ioctl(slave, TIOCSCTTY, 0) != 0) _exit(126);
    for (int stream = 0; stream <= 2; ++stream) dup2(slave, stream);
    dup2(stamp[1], 3);
    fcntl(3, F_SETFD, FD_CLOEXEC);
    close_range(4, ~0U, 0);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, NULL);
    if (chdir(folder) != 0) _exit(126);
    const long long execNs = nowNs();
    if (write(3, &execNs, sizeof execNs) != sizeof execNs) _exit(126);
    execv(argv[0], argv);
    _exit(127);
  }
  close(slave);
  close(stamp[1]);
  if (read(stamp[0], &program->execNs, sizeof program->execNs) != sizeof program->execNs) {
    fail(NULL, "%s could not be started", name);
  }
  close(stamp[0]);
  fcntl(program->master, F_SETFL, fcntl(program->master, F_GETFL) | O_NONBLOCK);
  appendBytes(&program->out, "", 0);
}

// Waits up to `timeoutMs` for output and takes all there is. Returns 1 when bytes came, 0 when
// none came in time, -1 when the program's side of the terminal is closed.
static int readMore(Program* program, int timeoutMs) {
  if (program->ended) return -1;
  struct pollfd ready = {program->master, POLLIN, 0};
  const int polled = poll(&ready, 1, timeoutMs);
  if (polled < 0 && errno == EINTR) return 0;
  if (polled < 0) fail(program, "poll failed: %s", strerror(errno));
  if (polled == 0) return 0;
  char chunk[65536];
  for (;;) {
    const ssize_t got = read(program->master, chunk, sizeof chunk);
    if (got > 0) {
      program->lastReadNs = nowNs();
      appendBytes(&program->out, chunk, (size_t)got);
      if ((size_t)got < sizeof chunk) return 1;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return 1;
    program->ended = 1;  // EIO: no one holds the terminal's other side any more
    return -1;
  }
}

static int millisecondsUntil(long long deadlineNs) {
  const long long left = deadlineNs - nowNs();
  return left <= 0 ? 0 : (int)((left + 999999) / 1000000);
}

// Waits for `needle` in output not yet seen; gives the offset just after it.
static size_t await(Program* program, const Bytes* needle, const char* what) {
  const long long deadline = nowNs() + waitLimitMs * 1000000LL;
  for (;;) {
    const size_t unseen = program->out.length - program->seen;
    const char* found =
        memmem(program->out.bytes + program->seen, unseen, needle->bytes, needle->length);
    if (found != NULL) {
      program->seen = (size_t)(found - program->out.bytes) + needle->length;
      return program->seen;
    }
    // Keep what could still be the start of the needle.
    if (unseen >= needle->length) program->seen = program->out.length - needle->length + 1;
    const int left = millisecondsUntil(deadline);
    if (left == 0) {
      fail(program, "%s: %s did not arrive within %d s", program->name, what, waitLimitMs / 1000);
    }
    if (readMore(program, left) < 0) failEnded(program, what);
  }
}

static void awaitText(Program* program, const char* text, const char* what) {
  Bytes needle = arrivingText(text);
  await(program, &needle, what);
  free(needle.bytes);
}

// Waits until item `item`'s screen has arrived whole: the clear codes and "N." start it, then
// every byte must be the one the item file gives, up to its last line's CR LF. Returns the time
// its last bytes arrived.
static long long awaitScreen(Program* program, int item, const Bytes* screens) {
  char what[64];
  snprintf(what, sizeof what, "the screen of item %d", item);
  char marker[32];
  snprintf(marker, sizeof marker, "%s%d.", clearCodes, item);
  const Bytes markerBytes = {marker, strlen(marker), 0};
  const size_t start = await(program, &markerBytes, what) - strlen(marker) + strlen(clearCodes);
  const Bytes* expected = &screens[item];
  const long long deadline = nowNs() + waitLimitMs * 1000000LL;
  size_t checked = 0;
  for (;;) {
    size_t have = program->out.length - start;
    if (have > expected->length) have = expected->length;
    for (; checked < have; ++checked) {
      if (program->out.bytes[start + checked] != expected->bytes[checked]) {
        fail(program, "%s: %s differs from the item file at its byte %zu", program->name, what,
             checked + 1);
      }
    }
    if (checked == expected->length) {
      program->seen = start + checked;
      return program->lastReadNs;
    }
    const int left = millisecondsUntil(deadline);
    if (left == 0) {
      fail(program, "%s: %s did not arrive whole within %d s", program->name, what,
           waitLimitMs / 1000);
    }
    if (readMore(program, left) < 0) failEnded(program, what);
  }
}

static void type(Program* program, const char* text) {
  size_t length = strlen(text);
  while (length > 0) {
    const ssize_t written = write(program->master, text, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) failEnded(program, "typing");
    text += written;
    length -= (size_t)written;
  }
}

// Waits for a registration question (known by `fragment`) and the reply marker on the line
// after it, then types the reply and ENTER.
static void answer(Program* kvz, const char* question, const char* fragment, const char* reply) {
  awaitText(kvz, fragment, question);
  awaitText(kvz, "\r\n  :  ", question);
  type(kvz, reply);
  type(kvz, "\r");
}

// The first banner line: 77 half blocks, lower and upper in turn, in UTF-8.
static void awaitBanner(Program* kvz) {
  char line[77 * 3 + 3] = "";
  for (int i = 0; i < 77; ++i) strcat(line, i % 2 == 0 ? "\xE2\x96\x84" : "\xE2\x96\x80");
  strcat(line, "\r\n");
  awaitText(kvz, line, "the first banner line");
}

// Reaps a program that was told to end; kvz's last ENTER is typed again each second, in case
// the first reached the terminal before kvz had left key mode.
static void reap(Program* program, const char* enter) {
  const long long deadline = nowNs() + waitLimitMs * 1000000LL;
  long long nextEnter = 0;
  for (;;) {
    if (enter != NULL && !program->ended && nowNs() >= nextEnter) {
      type(program, enter);
      nextEnter = nowNs() + 1000000000LL;
    }
    int status;
    if (waitpid(program->pid, &status, WNOHANG) == program->pid) {
      program->pid = 0;
      close(program->master);
      if (enter != NULL && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
        char text[64];
        describeStatus(status, text, sizeof text);
        fail(program, "%s ended with %s after its last screen", program->name, text);
      }
      return;
    }
    if (millisecondsUntil(deadline) == 0) fail(program, "%s did not end", program->name);
    if (readMore(program, 10) < 0) pauseMs(10);
  }
}

// utime + stime in clock ticks from /proc/PID/stat, and the time on a CPU in nanoseconds from
// /proc/PID/schedstat (-1 where the kernel keeps none).
typedef struct {
  long long ticks;
  long long ns;
} CpuTime;

static CpuTime cpuTimeOf(const Program* program) {
  CpuTime cpu = {0, -1};
  char path[64];
  char text[1024];
  snprintf(path, sizeof path, "/proc/%d/stat", (int)program->pid);
  FILE* file = fopen(path, "r");
  const size_t length = file != NULL ? fread(text, 1, sizeof text - 1, file) : 0;
  if (file != NULL) fclose(file);
  text[length] = '\0';
  const char* afterName = strrchr(text, ')');
  unsigned long long user = 0;
  unsigned long long system = 0;
  if (afterName == NULL ||
      sscanf(afterName + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user,
             &system) != 2) {
    fail(program, "cannot read %s", path);
  }
  cpu.ticks = (long long)(user + system);
  snprintf(path, sizeof path, "/proc/%d/schedstat", (int)program->pid);
  file = fopen(path, "r");
  if (file != NULL) {
    if (fscanf(file, "%lld", &cpu.ns) != 1) cpu.ns = -1;
    fclose(file);
  }
  return cpu;
}

// VmHWM of /proc/PID/status in kB.
static long peakResidentKb(const Program* program) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/status", (int)program->pid);
  FILE* file = fopen(path, "r");
  if (file == NULL) fail(program, "cannot read %s", path);
  char line[256];
  long kb = -1;
  while (fgets(line, sizeof line, file) != NULL) {
    if (sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
  }
  fclose(file);
  if (kb < 0) fail(program, "no VmHWM in %s", path);
  return kb;
}

typedef struct {
  // Per program (kvz, bare loop, journalled loop), one per item but the last of each round: ns
  // from the key to the next screen, and the driver's own CPU time in that turn.
  long long* turns[programCount];
  long long* driverCpu[programCount];
  long long startupNs;
  CpuTime kvzIdle;  // used while idleSeconds passed at item 1
  CpuTime baselineIdle;
  long kvzPeakKb;
  long baselinePeakKb;
} Run;

typedef struct {
  char* kvz;
  char* baseline;
  char* folder;
  char itemFile[PATH_MAX];
  char count[16];
  int items;
  Bytes* screens;  // screens[1..items] as they arrive
} Setup;

static const char resultScreenEnd[] = "\xE2\x95\xA0\xE2\x95\xA6\xE2\x95\xA3     \r\n";  // ╠╦╣

static void startKvz(Program* kvz, const Setup* setup) {
  char* argv[] = {setup->kvz, NULL};
  startProgram(kvz, "kvz", argv, setup->folder);
  running[0] = kvz;
}

// One round: fresh programs driven over every item; its turns go to `run` from `first` on.
static void runBoth(const Setup* setup, int pause, const char* surname, const char* firstName,
                    int measureIdle, Run* run, int first) {
  Program kvz;
  Program baseline;
  Program journalled;
  startKvz(&kvz, setup);
  awaitBanner(&kvz);
  run->startupNs = kvz.lastReadNs - kvz.execNs;
  answer(&kvz, "the surname question", "jmeni ? (", surname);
  answer(&kvz, "the first-name question", "Jmeno ? (", firstName);
  answer(&kvz, "the gender question", "(1 -mu", "1");
  answer(&kvz, "the age question", "k (ukon", "30");
  answer(&kvz, "the biologist question", "jste biolog", "2");
  answer(&kvz, "the date question", "datum  (ukon", "1.1.2000");
  awaitText(&kvz, "jestli chcete za", "the ready prompt");
  awaitText(&kvz, "ENTER", "the ready prompt");
  type(&kvz, "\r");

  char* argv[] = {setup->baseline, (char*)setup->itemFile, (char*)setup->count, NULL};
  startProgram(&baseline, "baseline", argv, setup->folder);
  running[1] = &baseline;
  char* journalledArgv[] = {setup->baseline, "--journal", (char*)setup->itemFile,
                            (char*)setup->count, NULL};
  startProgram(&journalled, "journalled loop", journalledArgv, setup->folder);
  running[2] = &journalled;

  Program* programs[programCount] = {&kvz, &baseline, &journalled};
  for (int p = 0; p < programCount; ++p) awaitScreen(programs[p], 1, setup->screens);
  if (measureIdle) {
    pauseMs(pauseBeforeKeyMs);
    const CpuTime kvzBefore = cpuTimeOf(&kvz);
    const CpuTime baselineBefore = cpuTimeOf(&baseline);
    pauseMs(idleSeconds * 1000);
    const CpuTime kvzAfter = cpuTimeOf(&kvz);
    const CpuTime baselineAfter = cpuTimeOf(&baseline);
    run->kvzIdle.ticks = kvzAfter.ticks - kvzBefore.ticks;
    run->kvzIdle.ns = kvzAfter.ns < 0 ? -1 : kvzAfter.ns - kvzBefore.ns;
    run->baselineIdle.ticks = baselineAfter.ticks - baselineBefore.ticks;
    run->baselineIdle.ns = baselineAfter.ns < 0 ? -1 : baselineAfter.ns - baselineBefore.ns;
  }

  for (int item = 1; item < setup->items; ++item) {
    const char key[2] = {(char)('1' + item % 3), '\0'};
    for (int p = 0; p < programCount; ++p) {
      if (pause > 0) pauseMs(pause);
      const long long driverBefore = driverCpuNs();
      const long long typed = nowNs();
      type(programs[p], key);
      run->turns[p][first + item - 1] = awaitScreen(programs[p], item + 1, setup->screens) - typed;
      run->driverCpu[p][first + item - 1] = driverCpuNs() - driverBefore;
    }
  }

  // The last key: kvz scores and shows its result screen, the loops say "konec".
  for (int p = 0; p < programCount; ++p) {
    if (pause > 0) pauseMs(pause);
    type(programs[p], "1");
  }
  awaitText(&kvz, resultScreenEnd, "the result screen");
  awaitText(&baseline, "konec\r\n", "the end line");
  awaitText(&journalled, "konec\r\n", "the end line");
  run->kvzPeakKb = peakResidentKb(&kvz);
  run->baselinePeakKb = peakResidentKb(&baseline);
  pauseMs(pauseBeforeKeyMs);
  reap(&kvz, "\r");
  reap(&baseline, "\r");
  reap(&journalled, "\r");
  running[0] = running[1] = running[2] = NULL;
  free(kvz.out.bytes);
  free(baseline.out.bytes);
  free(journalled.out.bytes);
}

// Starts kvz, times it to its first banner line and ends it there.
static long long timeStartup(const Setup* setup) {
  Program kvz;
  startKvz(&kvz, setup);
  awaitBanner(&kvz);
  const long long startup = kvz.lastReadNs - kvz.execNs;
  stopProgram(&kvz);
  close(kvz.master);
  running[0] = NULL;
  free(kvz.out.bytes);
  return startup;
}

static int compareNs(const void* a, const void* b) {
  const long long x = *(const long long*)a;
  const long long y = *(const long long*)b;
  return (x > y) - (x < y);
}

// The nearest-rank percentile `percent` of `count` values, in microseconds.
static double percentileUs(long long* values, int count, int percent) {
  qsort(values, (size_t)count, sizeof *values, compareNs);
  int rank = (percent * count + 99) / 100;
  if (rank < 1) rank = 1;
  return (double)values[rank - 1] / 1000.0;
}

// kvz against the loop `loop` (1 bare, 2 journalled).
static void printTurns(const char* label, long long* turns[programCount], int loop, int count) {
  const double kvz50 = percentileUs(turns[0], count, 50);
  const double loop50 = percentileUs(turns[loop], count, 50);
  const double kvz99 = percentileUs(turns[0], count, 99);
  const double loop99 = percentileUs(turns[loop], count, 99);
  const char* name = loop == 1 ? "bare" : "journalled";
  printf(
      "%-19s p50 kvz %5.0f us  %-10s %5.0f us  ratio %4.2f   "
      "p99 kvz %5.0f us  %-10s %5.0f us  ratio %4.2f\n",
      label, kvz50, name, loop50, kvz50 / loop50, kvz99, name, loop99, kvz99 / loop99);
}

static void printIdle(const char* name, CpuTime cpu) {
  const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  printf("%s %lld ms (%lld ticks", name, cpu.ticks * 1000 / ticksPerSecond, cpu.ticks);
  if (cpu.ns >= 0) printf(", %.0f us on a CPU", (double)cpu.ns / 1000.0);
  printf(")");
}

// Reads the item count and the item file's name from lines 1 and 3 of kvz.cfg.
static void readConfiguration(Setup* setup) {
  char path[PATH_MAX];
  snprintf(path, sizeof path, "%s/kvz.cfg", setup->folder);
  FILE* file = fopen(path, "rb");
  char lines[5][64];
  for (int i = 0; i < 5; ++i) {
    if (file == NULL || fgets(lines[i], sizeof lines[i], file) == NULL) {
      fail(NULL, "cannot read five lines of %s", path);
    }
    lines[i][strcspn(lines[i], "\r\n")] = '\0';
  }
  fclose(file);
  setup->items = atoi(lines[0]);
  if (setup->items < 2)
    fail(NULL, "%s asks for %d items; the bench needs 2 or more", path, setup->items);
  snprintf(setup->count, sizeof setup->count, "%d", setup->items);
  snprintf(setup->itemFile, sizeof setup->itemFile, "%s/%s", setup->folder, lines[2]);
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: kvz-bench-driver KVZ BASELINE FOLDER\n");
    return 2;
  }
  setvbuf(stdout, NULL, _IOLBF, 0);
  Setup setup;
  setup.kvz = realpath(argv[1], NULL);
  setup.baseline = realpath(argv[2], NULL);
  setup.folder = realpath(argv[3], NULL);
  if (setup.kvz == NULL || setup.baseline == NULL || setup.folder == NULL) {
    fail(NULL, "no such program or folder among %s %s %s", argv[1], argv[2], argv[3]);
  }
  readConfiguration(&setup);
  Bytes* written = calloc((size_t)setup.items + 1, sizeof *written);
  setup.screens = calloc((size_t)setup.items + 1, sizeof *setup.screens);
  if (written == NULL || setup.screens == NULL) fail(NULL, "out of memory");
  if (readItemScreens(setup.itemFile, setup.items, written) != 0) return 1;
  for (int item = 1; item <= setup.items; ++item) {
    setup.screens[item] = arriving(written[item].bytes, written[item].length);
  }

  const int turns = setup.items - 1;
  Run paused;
  Run unpaused;
  const int pausedTurns = pausedRounds * turns;
  for (int p = 0; p < programCount; ++p) {
    paused.turns[p] = calloc((size_t)pausedTurns, sizeof(long long));
    paused.driverCpu[p] = calloc((size_t)pausedTurns, sizeof(long long));
    unpaused.turns[p] = calloc((size_t)turns, sizeof(long long));
    unpaused.driverCpu[p] = calloc((size_t)turns, sizeof(long long));
  }
  printf("kvz bench: %d items, %d turns a round; folder %s\n", setup.items, turns, setup.folder);
  // One first name a run, each with other first letters, so that every respondent code is new.
  const char* const firstNames[pausedRounds + 1] = {"Prvni", "Druhy", "Treti", "Ctvrty", "Paty",
                                                    "Sesty", "Osmy",  "Mira",  "Beta"};
  for (int round = 0; round < pausedRounds; ++round) {
    printf("  run %d: %d ms before each key%s\n", round + 1, pauseBeforeKeyMs,
           round == 0 ? " (and 10 s idle at item 1)" : "");
    runBoth(&setup, pauseBeforeKeyMs, "Zkouska", firstNames[round], round == 0, &paused,
            round * turns);
  }
  printf("  run %d: keys at once\n", pausedRounds + 1);
  runBoth(&setup, 0, "Zkouska", firstNames[pausedRounds], 0, &unpaused, 0);
  printf("  %d more start-ups\n", extraStarts);
  long long startups[2 + extraStarts] = {paused.startupNs, unpaused.startupNs};
  for (int i = 0; i < extraStarts; ++i) startups[2 + i] = timeStartup(&setup);

  printf("\n");
  printTurns("turn, 20 ms pause", paused.turns, 1, pausedTurns);
  printTurns("", paused.turns, 2, pausedTurns);
  printTurns("turn, no pause", unpaused.turns, 1, turns);
  printTurns("", unpaused.turns, 2, turns);
  printf(
      "%-19s p50 kvz turn %3.0f us  bare %3.0f us  journalled %3.0f us  (20 ms pause);  "
      "kvz %.0f us  bare %.0f us  journalled %.0f us  (no pause)\n",
      "driver's own CPU", percentileUs(paused.driverCpu[0], pausedTurns, 50),
      percentileUs(paused.driverCpu[1], pausedTurns, 50),
      percentileUs(paused.driverCpu[2], pausedTurns, 50),
      percentileUs(unpaused.driverCpu[0], turns, 50),
      percentileUs(unpaused.driverCpu[1], turns, 50),
      percentileUs(unpaused.driverCpu[2], turns, 50));
  const int starts = 2 + extraStarts;
  printf("%-19s p50 kvz %5.0f us  max %5.0f us  (%d starts, exec to the first banner line)\n",
         "start-up", percentileUs(startups, starts, 50), percentileUs(startups, starts, 100),
         starts);
  printf("%-19s cpu ", "idle 10 s at a key");
  printIdle("kvz", paused.kvzIdle);
  printIdle("  baseline", paused.baselineIdle);
  printf("\n");
  printf("%-19s kvz %ld kB  baseline %ld kB  (VmHWM)\n", "peak resident", paused.kvzPeakKb,
         paused.baselinePeakKb);
  return 0;
}
