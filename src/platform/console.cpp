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
#include <string>

#include "platform/codepage.h"
#include "platform/failure.h"
#include "platform/gathered_output.h"
#include "platform/messages.h"
#include "platform/terminal.h"

namespace {

bool outputIsTerminal = false;  // fd 1 is a terminal: transcode to UTF-8
bool inputIsTerminal = false;   // fd 0 is a terminal: typed UTF-8 becomes Kamenický
bool warnedOfUtf8 = false;      // the warning of piped UTF-8 has been written

// Whether `bytes` are valid UTF-8 with at least one character beyond ASCII.
bool isUtf8BeyondAscii(std::string_view bytes) {
  bool beyondAscii = false;
  while (!bytes.empty()) {
    const Utf8Character decoded = decodeUtf8(bytes);
    if (!decoded.valid) return false;
    beyondAscii = beyondAscii || decoded.character >= 0x80;
    bytes.remove_prefix(static_cast<std::size_t>(decoded.length));
  }
  return beyondAscii;
}

// Bytes that are not typed at a terminal are Kamenický as they are: a reply that reads as
// UTF-8 beyond ASCII was most likely written in UTF-8 and is stored as other letters. Said
// once in a run, on standard error; the run goes on.
void warnOfPipedUtf8(std::string_view replyBytes) {
  if (inputIsTerminal || warnedOfUtf8 || !isUtf8BeyondAscii(replyBytes)) return;
  warnedOfUtf8 = true;
  std::string line = "kvz: ";
  line += translated(
      "standard input holds UTF-8 text, which kvz reads as bytes of the Kamenický code page; "
      "feed it through kvz-recode --to-kamenicky - -");
  line += '\n';
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t written = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // a warning that cannot be written changes nothing of the run
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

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
  inputIsTerminal = ::isatty(STDIN_FILENO) == 1;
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
  const Text255 reply = readInputLine(maximum, where);
  warnOfPipedUtf8(latestReplyBytes());
  return reply;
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
