// kvz-bench-baseline: the least a program can do for the respondent's turn, as the yardstick of
// scripts/bench. It puts its controlling terminal in the key mode kvz uses, shows item 1, then
// for each item reads one key and writes what kvz writes for the next item (the bell line after
// every 25th answer, the clear codes and the item screen) in one write. The screens are built
// before the first key. After the last item it writes "konec" and waits for one more key.
//
// Usage: kvz-bench-baseline ITEM_FILE ITEM_COUNT
#include <errno.h>
#include <fcntl.h>
#include <termios.h>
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

static void readKey(int descriptor) {
  char key;
  for (;;) {
    const ssize_t got = read(descriptor, &key, 1);
    if (got == 1) return;
    if (got < 0 && errno == EINTR) continue;
    fprintf(stderr, "kvz-bench-baseline: the terminal ended\n");
    exit(1);
  }
}

int main(int argc, char** argv) {
  if (argc != 3 || atoi(argv[2]) < 1) {
    fprintf(stderr, "usage: kvz-bench-baseline ITEM_FILE ITEM_COUNT\n");
    return 2;
  }
  const int count = atoi(argv[2]);
  Bytes* screens = calloc((size_t)count + 1, sizeof *screens);
  if (screens == NULL || readItemScreens(argv[1], count, screens) != 0) return 1;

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

  writeAll(terminal, turns[1].bytes, turns[1].length);
  for (int item = 1; item <= count; ++item) {
    readKey(terminal);
    writeAll(terminal, turns[item + 1].bytes, turns[item + 1].length);
  }
  readKey(terminal);
  tcsetattr(terminal, TCSANOW, &ownMode);
  return 0;
}
