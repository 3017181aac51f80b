// The console on Linux.
//
// Output to file descriptor 1 is gathered and delivered in one write before the run waits or
// writes to the terminal (gathered_output.cpp), transcoded to UTF-8 when it is a terminal
// (with the control bytes of shown text as glyphs, see shownCharacter). Typed
// lines come from the standard input stream (standard_input.cpp), keys from the controlling
// terminal (terminal.cpp) or, without one, from the standard input stream byte by byte.
#include "platform/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/codepage.h"
#include "platform/failure.h"
#include "platform/gathered_output.h"
#include "platform/terminal.h"

namespace {

bool outputIsTerminal = false;  // fd 1 is a terminal: transcode to UTF-8

void writeConsole(std::string_view text, Where where) {
  if (!outputIsTerminal) {
    gatherOutput(text, where);
    return;
  }
  char utf8[1024];
  std::size_t used = 0;
  for (char c : text) {
    if (used + 4 > sizeof utf8) {
      gatherOutput(std::string_view(utf8, used), where);
      used = 0;
    }
    used += static_cast<std::size_t>(
        encodeUtf8(shownCharacter(static_cast<unsigned char>(c)), utf8 + used));
  }
  gatherOutput(std::string_view(utf8, used), where);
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
  // Registered after the terminal's restore, so that the door delivers the text first.
  startGatheredOutput();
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
  deliverOutput(where);  // the question is on the screen before the answer is typed
  restoreTerminal();     // the line is typed in the terminal's own mode, with echo
  return readInputLine(maximum, where);
}

int readKey(Where where) {
  deliverOutput(where);  // the item is on the screen before its key is read
  if (haveTerminal()) return readTerminalKey(where);
  const int byte = takeInputByte(where);
  if (byte == endOfInput) failRun(FailureCode::inputEnded, {"standard input"}, where);
  return byte;  // the byte itself: a CR stays a CR, an LF an LF
}

void clearScreen(Where where) {
  writeTerminal("\x1b[H\x1b[2J", where);
}
