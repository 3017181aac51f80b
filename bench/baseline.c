// kvz-bench-baseline: the least a program can do for the respondent's turn, as the yardstick of
// scripts/bench. It puts its controlling terminal in the key mode kvz uses, shows item 1, then
// for each item reads one key and writes what kvz writes for the next item (the bell line after
// every 25th answer, the clear codes and the item screen) in one write. The screens are built
// before the first key. After the last item it writes "konec" and waits for one more key.
//
// With --journal it keeps the promise kvz's journal keeps, as the least that costs: a journal
// file in the working folder (created exclusive, locked, appended), and per key a key line
// (time stamp, milliseconds since the start, item, key, times) appended before the next screen
// is written, then the shown line of that screen appended and made durable with fdatasync. The
// journal is removed when the loop ends.
//
// Usage: kvz-bench-baseline [--journal] ITEM_FILE ITEM_COUNT
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <sys/file.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "item_screens.h"

static void writeAll(int descriptor, const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t written = write(descriptor, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      perror("kvz-bench-baseline: write");
      exit(1);
    }
    bytes += written;
    length -= (size_t)written;
  }
}

static char readKey(int descriptor) {
  char key;
  for (;;) {
    const ssize_t got = read(descriptor, &key, 1);
    if (got == 1) return key;
    if (got < 0 && errno == EINTR) continue;
    fprintf(stderr, "kvz-bench-baseline: the terminal ended\n");
    exit(1);
  }
}

typedef struct {
  int descriptor;
  char name[64];
  long long startMs;  // monotonic, at the start of the loop
  long long shownMs;  // monotonic, when the current screen was shown
  int shownDaySeconds;
} Journal;

static long long millisecondsOf(clockid_t clock, struct timespec* reading) {
  clock_gettime(clock, reading);
  return (long long)reading->tv_sec * 1000 + reading->tv_nsec / 1000000;
}

// The line's start: the local time stamp with its UTC offset, the milliseconds since the start
// and the event; gives the length and the local time of day in seconds.
static int beginLine(const Journal* journal, char* line, size_t size, const char* event,
                     int* daySeconds) {
  struct timespec wall;
  struct timespec monotonic;
  millisecondsOf(CLOCK_REALTIME, &wall);
  const long long elapsed = millisecondsOf(CLOCK_MONOTONIC, &monotonic) - journal->startMs;
  struct tm local;
  localtime_r(&wall.tv_sec, &local);
  *daySeconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  const long offsetMinutes = (local.tm_gmtoff < 0 ? -local.tm_gmtoff : local.tm_gmtoff) / 60;
  return snprintf(line, size, "%04d-%02d-%02dT%02d:%02d:%02d.%03ld%c%02ld:%02ld\t%lld\t%s",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, wall.tv_nsec / 1000000,
                  local.tm_gmtoff < 0 ? '-' : '+', offsetMinutes / 60, offsetMinutes % 60, elapsed,
                  event);
}

static void noteKey(Journal* journal, int item, char key) {
  char line[160];
  int daySeconds;
  int length = beginLine(journal, line, sizeof line, "key", &daySeconds);
  struct timespec monotonic;
  const long long sinceShown = millisecondsOf(CLOCK_MONOTONIC, &monotonic) - journal->shownMs;
  length += snprintf(line + length, sizeof line - (size_t)length,
                     "\t%d\t%d\taccepted\t%d\t%d\t%d\t%lld\n", item, (unsigned char)key,
                     journal->shownDaySeconds, daySeconds, daySeconds - journal->shownDaySeconds,
                     sinceShown);
  writeAll(journal->descriptor, line, (size_t)length);
}

static void noteShown(Journal* journal, int item) {
  char line[160];
  int length = beginLine(journal, line, sizeof line, "shown", &journal->shownDaySeconds);
  struct timespec monotonic;
  journal->shownMs = millisecondsOf(CLOCK_MONOTONIC, &monotonic);
  length += snprintf(line + length, sizeof line - (size_t)length, "\t%d\t%d\t%d\t%d\n", item,
                     (item - 1) % 28 + 1, (item - 1) % 3 + 1, journal->shownDaySeconds);
  writeAll(journal->descriptor, line, (size_t)length);
  if (fdatasync(journal->descriptor) != 0) {
    perror("kvz-bench-baseline: fdatasync");
    exit(1);
  }
}

int main(int argc, char** argv) {
  const int journalled = argc == 4 && strcmp(argv[1], "--journal") == 0;
  if (argc != 3 + journalled || atoi(argv[2 + journalled]) < 1) {
    fprintf(stderr, "usage: kvz-bench-baseline [--journal] ITEM_FILE ITEM_COUNT\n");
    return 2;
  }
  const char* itemFile = argv[1 + journalled];
  const int count = atoi(argv[2 + journalled]);
  Bytes* screens = calloc((size_t)count + 1, sizeof *screens);
  if (screens == NULL || readItemScreens(itemFile, count, screens) != 0) return 1;

  // What goes out for item n, in one write.
  Bytes* turns = calloc((size_t)count + 2, sizeof *turns);
  if (turns == NULL) return 1;
  for (int item = 1; item <= count; ++item) {
    if (item > 1 && (item - 1) % itemsPerBell == 0) appendText(&turns[item], bellLine);
    appendText(&turns[item], clearCodes);
    appendBytes(&turns[item], screens[item].bytes, screens[item].length);
  }
  appendText(&turns[count + 1], clearCodes);
  appendText(&turns[count + 1], "konec\r\n");

  const int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  struct termios ownMode;
  if (terminal < 0 || tcgetattr(terminal, &ownMode) != 0) {
    perror("kvz-bench-baseline: /dev/tty");
    return 1;
  }
  struct termios keyMode = ownMode;
  keyMode.c_lflag &= ~(tcflag_t)(ICANON | ECHO | ISIG | IEXTEN);
  keyMode.c_iflag &= ~(tcflag_t)IXON;
  keyMode.c_cc[VMIN] = 1;
  keyMode.c_cc[VTIME] = 0;
  tcsetattr(terminal, TCSANOW, &keyMode);

  Journal journal = {.descriptor = -1};
  if (journalled) {
    struct timespec monotonic;
    journal.startMs = millisecondsOf(CLOCK_MONOTONIC, &monotonic);
    snprintf(journal.name, sizeof journal.name, "kvz-bench-baseline-%d.journal", (int)getpid());
    journal.descriptor =
        open(journal.name, O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (journal.descriptor < 0 || flock(journal.descriptor, LOCK_EX) != 0) {
      perror("kvz-bench-baseline: the journal");
      return 1;
    }
  }

  writeAll(terminal, turns[1].bytes, turns[1].length);
  if (journalled) noteShown(&journal, 1);
  for (int item = 1; item <= count; ++item) {
    char key = readKey(terminal);
    if (journalled) noteKey(&journal, item, key);
    writeAll(terminal, turns[item + 1].bytes, turns[item + 1].length);
    if (journalled && item < count) noteShown(&journal, item + 1);
  }
  readKey(terminal);
  tcsetattr(terminal, TCSANOW, &ownMode);
  if (journalled) unlink(journal.name);
  return 0;
}
