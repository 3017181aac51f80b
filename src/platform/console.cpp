// The console on Linux.
//
// Output goes to file descriptor 1 at once, transcoded to UTF-8 when it is a terminal (with the
// control bytes of shown text as glyphs, see shownCharacter). Typed
// lines come from the standard input stream (standard_input.cpp), keys from the controlling
// terminal (terminal.cpp) or, without one, from the standard input stream byte by byte.
#include "platform/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/codepage.h"
#include "platform/failure.h"
#include "platform/terminal.h"
#include "platform/write_all.h"

namespace {

bool outputIsTerminal = false;  // fd 1 is a terminal: transcode to UTF-8

void writeConsole(std::string_view text, Where where) {
  if (!outputIsTerminal) {
    writeAll(STDOUT_FILENO, text, where);
    return;
  }
  char utf8[1024];
  std::size_t used = 0;
  for (char c : text) {
    if (used + 4 > sizeof utf8) {
      writeAll(STDOUT_FILENO, std::string_view(utf8, used), where);
      used = 0;
    }
    used += static_cast<std::size_t>(
        encodeUtf8(shownCharacter(static_cast<unsigned char>(c)), utf8 + used));
  }
  writeAll(STDOUT_FILENO, std::string_view(utf8, used), where);
}

// A closed standard stream gets a stand-in that fails every use with EBADF (code 6), so that
// no file opened later can take its number and receive console text.
void guardStandardStream(int descriptor, int standInMode) {
  if (::fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF) return;
  const int standIn = ::open("/dev/null", standInMode);
  if (standIn >= 0 && standIn != descriptor) {
    ::dup2(standIn, descriptor);
    ::close(standIn);
  }
}

}  // namespace

void startConsole() {
  guardStandardStream(STDIN_FILENO, O_WRONLY);
  guardStandardStream(STDOUT_FILENO, O_RDONLY);
  guardStandardStream(STDERR_FILENO, O_WRONLY);
  startStandardInput();
  outputIsTerminal = ::isatty(STDOUT_FILENO) == 1;
  startTerminal();
}

void writeText(std::string_view text, Where where) {
  writeConsole(text, where);
}

void writeLine(std::string_view text, Where where) {
  writeConsole(text, where);
  writeConsole("\r\n", where);
}

void ringBell(Where where) {
  writeConsole("\a\r\n", where);
}

Text255 readReply(int maximum, Where where) {
  restoreTerminal();  // the line is typed in the terminal's own mode, with echo
  return readInputLine(maximum, where);
}

int readKey(Where where) {
  if (haveTerminal()) return readTerminalKey(where);
  const int byte = takeInputByte(where);
  if (byte == endOfInput) failRun(FailureCode::inputEnded, where);
  return byte;  // the byte itself: a CR stays a CR, an LF an LF
}

void clearScreen(Where where) {
  writeTerminal("\x1b[H\x1b[2J", where);
}
