// The item screens as kvz writes them at a terminal, built from the bench's item file: the item
// number and ".", display lines 1 to 6, three empty lines, display lines 7 to 12, every line
// ending CR LF. Shared by the baseline (which writes them) and the driver (which expects them).
//
// The bench's item file is printable ASCII, so that its Kamenický bytes and kvz's UTF-8 output
// are the same bytes; any other byte, or a line longer than kvz shows, is refused.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { itemRecordLines = 14, itemDisplayLines = 12, itemLineLength = 80, itemsPerBell = 25 };

// What the terminal clear writes: cursor home, erase the screen.
static const char clearCodes[] = "\x1b[H\x1b[2J";
// The bell line kvz writes after every 25th answer, before the clear.
static const char bellLine[] = "\a\r\n";

// A growing run of bytes, always followed by a NUL.
typedef struct {
  char* bytes;
  size_t length;
  size_t capacity;
} Bytes;

static void appendBytes(Bytes* to, const char* bytes, size_t length) {
  if (to->length + length + 1 > to->capacity) {
    size_t capacity = to->capacity < 256 ? 256 : to->capacity;
    while (capacity < to->length + length + 1) capacity *= 2;
    char* grown = realloc(to->bytes, capacity);
    if (grown == NULL) {
      fprintf(stderr, "bench: out of memory\n");
      exit(1);
    }
    to->bytes = grown;
    to->capacity = capacity;
  }
  memcpy(to->bytes + to->length, bytes, length);
  to->length += length;
  to->bytes[to->length] = '\0';
}

static void appendText(Bytes* to, const char* text) {
  appendBytes(to, text, strlen(text));
}

// Reads the screens of items 1 to `count` of `path` into screens[1..count]. Returns 0, or -1
// with a message on standard error.
static int readItemScreens(const char* path, int count, Bytes* screens) {
  FILE* file = fopen(path, "rb");
  if (file == NULL) {
    fprintf(stderr, "bench: cannot open the item file %s\n", path);
    return -1;
  }
  Bytes text = {NULL, 0, 0};
  char chunk[65536];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) appendBytes(&text, chunk, got);
  fclose(file);

  const char* at = text.bytes;
  const char* end = text.bytes + text.length;
  for (int item = 1; item <= count; ++item) {
    Bytes* screen = &screens[item];
    *screen = (Bytes){NULL, 0, 0};
    char number[16];
    snprintf(number, sizeof number, "%d.", item);
    appendText(screen, number);
    for (int line = 1; line <= itemRecordLines; ++line) {
      const char* lineEnd = at == NULL ? NULL : memmem(at, (size_t)(end - at), "\r\n", 2);
      if (lineEnd == NULL) {
        fprintf(stderr, "bench: %s ends before line %d of item %d\n", path, line, item);
        return -1;
      }
      const size_t length = (size_t)(lineEnd - at);
      if (line <= itemDisplayLines) {
        for (size_t i = 0; i < length; ++i) {
          const unsigned char byte = (unsigned char)at[i];
          if (byte < 0x20 || byte > 0x7E) {
            fprintf(stderr, "bench: item %d, line %d of %s is not printable ASCII\n", item, line,
                    path);
            return -1;
          }
        }
        if (length > itemLineLength) {
          fprintf(stderr, "bench: item %d, line %d of %s is longer than %d\n", item, line, path,
                  itemLineLength);
          return -1;
        }
        appendBytes(screen, at, length);
        appendText(screen, "\r\n");
        if (line == 6) appendText(screen, "\r\n\r\n\r\n");
      }
      at = lineEnd + 2;
    }
  }
  free(text.bytes);
  return 0;
}
