// The console on Linux.
//
// Output goes to file descriptor 1 at once, transcoded to UTF-8 when it is a terminal.
// Typed lines come from file descriptor 0 through one buffer. Keys come from the controlling
// terminal in key mode (no echo, no line editing, no signals); the terminal's own mode
// returns before every line read, on every exit and on every signal that ends or stops us.
#include "platform/console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/codepage.h"
#include "platform/failure.h"
#include "platform/keys.h"
#include "platform/standard_input.h"
#include "platform/text_file.h"

namespace {

constexpr char carriageReturn = '\r';
constexpr char lineFeed = '\n';
constexpr char ctrlZ = 0x1A;
constexpr unsigned char breakKey = 0x1C;  // Ctrl-\, the terminal's quit key

struct Console {
  bool outputIsTerminal = false;  // fd 1 is a terminal: transcode to UTF-8
  bool inputIsTerminal = false;   // fd 0 is a terminal: typed UTF-8 becomes Kamenický
  int terminal = -1;              // the controlling terminal, -1 when there is none
  termios ownMode{};              // the terminal's mode as we found it

  // Standard input: raw bytes, then characters.
  char input[1024];           // bytes read from fd 0 and not yet taken
  int inputStart = 0;         // first unread byte in `input`
  int inputLength = 0;        // bytes held in `input`
  bool inputEnded = false;    // read(2) reported the end of the stream
  bool skipLineFeed = false;  // a CR ended a line: an LF right after it belongs to it
  bool havePeeked = false;    // `peeked` holds the next character
  int peeked = 0;             // the next character (endOfInput at the end)
  int peekedLength = 0;       // bytes of `input` that `peeked` stands for
  bool lineOpen = false;      // readReply left the rest of a line unread

  // Keys read from the terminal in key mode.
  unsigned char keyBytes[256];  // bytes read from the terminal, not yet turned into keys
  int keyStart = 0;             // first unread byte in `keyBytes`
  int keyLength = 0;            // bytes held in `keyBytes`
  int pendingScanCode = -1;     // the scan code that follows a 0 already returned
};

Console console;

// Set from signal handlers too, so kept apart as sig_atomic_t.
volatile sig_atomic_t ownModeSaved = 0;  // ownMode holds the terminal's mode
volatile sig_atomic_t keyModeOn = 0;     // the terminal is in key mode

// ----- output -----

void writeAll(int descriptor, const char* bytes, std::size_t count, Where where) {
  while (count > 0) {
    const ssize_t written = ::write(descriptor, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      failRun(failureCodeFor(errno, false), where);
    }
    if (written == 0) failRun(FailureCode::diskWriteError, where);
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
}

void writeConsole(std::string_view text, Where where) {
  if (!console.outputIsTerminal) {
    writeAll(STDOUT_FILENO, text.data(), text.size(), where);
    return;
  }
  char utf8[1024];
  std::size_t used = 0;
  for (char c : text) {
    if (used + 4 > sizeof utf8) {
      writeAll(STDOUT_FILENO, utf8, used, where);
      used = 0;
    }
    used += static_cast<std::size_t>(
        encodeUtf8(kamenickyToUnicode(static_cast<unsigned char>(c)), utf8 + used));
  }
  writeAll(STDOUT_FILENO, utf8, used, where);
}

void writeTerminal(std::string_view text, Where where) {
  if (console.terminal >= 0) writeAll(console.terminal, text.data(), text.size(), where);
}

// ----- terminal modes -----

void enterKeyMode() {
  if (console.terminal < 0 || keyModeOn || !ownModeSaved) return;
  termios keyMode = console.ownMode;
  keyMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  keyMode.c_iflag &= ~static_cast<tcflag_t>(IXON);
  keyMode.c_cc[VMIN] = 1;
  keyMode.c_cc[VTIME] = 0;
  keyModeOn = 1;  // set first, so that a signal arriving now restores the mode
  while (::tcsetattr(console.terminal, TCSANOW, &keyMode) < 0 && errno == EINTR) {
  }
}

void leaveKeyMode() {
  restoreTerminal();
}

[[noreturn]] void endByBreak() {
  restoreTerminal();
  discardUnfinishedWrites();
  ::_exit(breakExitStatus);
}

void onEndingSignal(int) {
  endByBreak();
}

void onStopSignal(int) {
  const int savedErrno = errno;
  const bool wasInKeyMode = keyModeOn;
  restoreTerminal();
  ::signal(SIGTSTP, SIG_DFL);
  // The handled signal is blocked while its handler runs: unblock it, so that the stop
  // happens here and not again and again after the handler has returned.
  sigset_t stopOnly;
  ::sigemptyset(&stopOnly);
  ::sigaddset(&stopOnly, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &stopOnly, nullptr);
  ::raise(SIGTSTP);  // stops here; returns once we are continued
  struct sigaction again {};
  again.sa_handler = onStopSignal;
  ::sigemptyset(&again.sa_mask);
  ::sigaction(SIGTSTP, &again, nullptr);
  if (wasInKeyMode) enterKeyMode();
  errno = savedErrno;
}

void installSignalHandlers() {
  struct sigaction ending {};
  ending.sa_handler = onEndingSignal;
  ::sigemptyset(&ending.sa_mask);
  for (int signalNumber : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
    ::sigaction(signalNumber, &ending, nullptr);
  }
  struct sigaction stop {};
  stop.sa_handler = onStopSignal;
  ::sigemptyset(&stop.sa_mask);
  ::sigaction(SIGTSTP, &stop, nullptr);
  // A closed pipe on standard output is a failed write, not a silent death.
  ::signal(SIGPIPE, SIG_IGN);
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

// ----- standard input -----

// Makes sure at least `count` unread bytes are buffered, unless the stream ends first.
bool fillInput(int count, Where where) {
  while (console.inputLength - console.inputStart < count) {
    if (console.inputEnded) return false;
    if (console.inputStart > 0) {
      std::memmove(console.input, console.input + console.inputStart,
                   static_cast<std::size_t>(console.inputLength - console.inputStart));
      console.inputLength -= console.inputStart;
      console.inputStart = 0;
    }
    const ssize_t got =
        ::read(STDIN_FILENO, console.input + console.inputLength,
               sizeof console.input - static_cast<std::size_t>(console.inputLength));
    if (got < 0) {
      if (errno == EINTR) continue;
      failRun(failureCodeFor(errno, false), where);
    }
    if (got == 0) {
      console.inputEnded = true;
      return false;
    }
    console.inputLength += static_cast<int>(got);
  }
  return true;
}

unsigned char inputByte(int offset) {
  return static_cast<unsigned char>(console.input[console.inputStart + offset]);
}

// The next typed character of a terminal: one UTF-8 sequence as its Kamenický byte.
void peekTerminalCharacter(Where where) {
  const unsigned char lead = inputByte(0);
  const int length = utf8SequenceLength(lead);
  if (length <= 1 || !fillInput(length, where)) {
    console.peeked = length == 1 ? lead : '?';
    console.peekedLength = 1;
    return;
  }
  const Utf8Character decoded = decodeUtf8(
      std::string_view(console.input + console.inputStart, static_cast<std::size_t>(length)));
  const int byte = decoded.valid ? unicodeToKamenicky(decoded.character) : -1;
  console.peeked = byte < 0 ? '?' : byte;
  console.peekedLength = decoded.valid ? decoded.length : 1;
}

// Takes the bytes of the character that was peeked.
void dropPeeked() {
  console.inputStart += console.peekedLength;
  console.havePeeked = false;
}

// Takes every byte of a line end that comes right after a taken CR.
void skipLineFeedAfterCarriageReturn(Where where) {
  if (!console.skipLineFeed) return;
  if (fillInput(1, where) && inputByte(0) == lineFeed) ++console.inputStart;
  console.skipLineFeed = false;
}

// Takes the rest of the line that readReply left unread, its line end included.
void dropRestOfLine(Where where) {
  while (console.lineOpen) {
    const int c = peekInputCharacter(where);
    if (c == endOfInput) break;
    takeInputCharacter(where);
    if (c == carriageReturn) break;
  }
  console.lineOpen = false;
}

// ----- keys from the terminal -----

// Reads what the terminal has for us: waits up to `timeoutMs` (-1: for ever) for the first
// byte, then takes whatever else is already there.
void readTerminalBytes(int timeoutMs, Where where) {
  if (console.keyStart > 0) {
    std::memmove(console.keyBytes, console.keyBytes + console.keyStart,
                 static_cast<std::size_t>(console.keyLength - console.keyStart));
    console.keyLength -= console.keyStart;
    console.keyStart = 0;
  }
  pollfd ready{console.terminal, POLLIN, 0};
  int wait = timeoutMs;
  while (console.keyLength < static_cast<int>(sizeof console.keyBytes)) {
    const int polled = ::poll(&ready, 1, wait);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return;
    const ssize_t got =
        ::read(console.terminal, console.keyBytes + console.keyLength,
               sizeof console.keyBytes - static_cast<std::size_t>(console.keyLength));
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      failRun(failureCodeFor(errno, false), where);
    }
    if (got == 0) failRun(FailureCode::inputEnded, where);  // the terminal hung up
    console.keyLength += static_cast<int>(got);
    wait = 0;
  }
}

int keyBytesHeld() {
  return console.keyLength - console.keyStart;
}

// The next byte of an escape sequence or UTF-8 sequence, waiting briefly; -1 when none came.
int nextSequenceByte(Where where) {
  constexpr int sequenceWaitMs = 50;
  if (keyBytesHeld() == 0) readTerminalBytes(sequenceWaitMs, where);
  if (keyBytesHeld() == 0) return -1;
  return console.keyBytes[console.keyStart++];
}

// Breaks the run when the quit key is among the keys typed so far.
void breakOnQuitKey(Where where) {
  readTerminalBytes(0, where);
  const unsigned char* begin = console.keyBytes + console.keyStart;
  const unsigned char* end = console.keyBytes + console.keyLength;
  if (std::memchr(begin, breakKey, static_cast<std::size_t>(end - begin)) == nullptr) return;
  console.keyStart = console.keyLength = 0;
  console.pendingScanCode = -1;
  ::tcflush(console.terminal, TCIFLUSH);
  writeTerminal("^C\r\n", where);
  endByBreak();
}

// The scan code of the escape sequence that follows an ESC, or -1 for a lone ESC.
int readEscapeSequence(Where where) {
  const int introducer = nextSequenceByte(where);
  if (introducer < 0) return -1;
  EscapeSequence sequence;
  sequence.introducer = static_cast<char>(introducer);
  if (introducer == '[' || introducer == 'O') {
    for (int byte = nextSequenceByte(where); byte >= 0; byte = nextSequenceByte(where)) {
      if (!sequence.add(static_cast<char>(byte))) break;
    }
  }
  return scanCodeOf(sequence);
}

// One key from the terminal in key mode.
int readTerminalKey(Where where) {
  enterKeyMode();
  breakOnQuitKey(where);
  if (console.pendingScanCode >= 0) {
    const int scanCode = console.pendingScanCode;
    console.pendingScanCode = -1;
    return scanCode;
  }
  while (keyBytesHeld() == 0) {
    readTerminalBytes(-1, where);
    breakOnQuitKey(where);
  }
  const unsigned char lead = console.keyBytes[console.keyStart++];
  if (lead == 0x1B) {
    const int scanCode = readEscapeSequence(where);
    if (scanCode < 0) return lead;
    console.pendingScanCode = scanCode;
    return 0;
  }
  const int length = utf8SequenceLength(lead);
  if (length == 1) return lead;
  char sequence[4] = {static_cast<char>(lead)};
  int held = 1;
  while (held < length) {
    const int next = nextSequenceByte(where);
    if (next < 0) break;
    sequence[held++] = static_cast<char>(next);
  }
  const Utf8Character decoded =
      decodeUtf8(std::string_view(sequence, static_cast<std::size_t>(held)));
  const int byte = decoded.valid && held == length ? unicodeToKamenicky(decoded.character) : -1;
  return byte < 0 ? '?' : byte;
}

}  // namespace

// ----- standard input, shared with text files -----

int peekInputCharacter(Where where) {
  if (console.havePeeked) return console.peeked;
  skipLineFeedAfterCarriageReturn(where);
  if (!fillInput(1, where)) return endOfInput;
  const unsigned char byte = inputByte(0);
  if (byte == lineFeed || byte == carriageReturn) {
    console.peeked = carriageReturn;
    console.peekedLength = 1;
  } else if (console.inputIsTerminal) {
    peekTerminalCharacter(where);
  } else {
    console.peeked = byte;
    console.peekedLength = 1;
  }
  console.havePeeked = true;
  return console.peeked;
}

void takeInputCharacter(Where where) {
  if (peekInputCharacter(where) == endOfInput) return;
  const bool carriageReturnTaken = inputByte(0) == carriageReturn;
  dropPeeked();
  if (carriageReturnTaken) console.skipLineFeed = true;
}

// ----- console services -----

void startConsole() {
  guardStandardStream(STDIN_FILENO, O_WRONLY);
  guardStandardStream(STDOUT_FILENO, O_RDONLY);
  guardStandardStream(STDERR_FILENO, O_WRONLY);
  console.inputIsTerminal = ::isatty(STDIN_FILENO) == 1;
  installSignalHandlers();
  console.terminal = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (console.terminal >= 0 && ::tcgetattr(console.terminal, &console.ownMode) == 0) {
    ownModeSaved = 1;
  }
}

void bindConsole() {
  console.outputIsTerminal = ::isatty(STDOUT_FILENO) == 1;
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

void discardLineInput(Where where) {
  dropRestOfLine(where);
}

Text255 readReply(int maximum, Where where) {
  leaveKeyMode();
  discardLineInput(where);
  Text255 reply;
  console.lineOpen = true;
  while (reply.size() < maximum) {
    const int c = peekInputCharacter(where);
    if (c == endOfInput || c == ctrlZ) break;
    if (c == carriageReturn) {
      takeInputCharacter(where);
      console.lineOpen = false;
      return reply;
    }
    takeInputCharacter(where);
    reply.append(static_cast<char>(c));
  }
  // The reply is full (or ended): wait until the line is there, leaving its rest unread.
  static_cast<void>(peekInputCharacter(where));
  return reply;
}

void failIfInputEnded(Where where) {
  if (console.inputEnded && peekInputCharacter(where) == endOfInput) {
    failRun(FailureCode::inputEnded, where);
  }
}

int readKey(Where where) {
  if (console.terminal >= 0) return readTerminalKey(where);
  const int c = peekInputCharacter(where);
  if (c == endOfInput) failRun(FailureCode::inputEnded, where);
  const unsigned char byte = inputByte(0);
  takeInputCharacter(where);
  return byte;  // the byte itself: a CR stays a CR, an LF an LF
}

void clearScreen(Where where) {
  writeTerminal("\x1b[H\x1b[2J", where);
}

void closeConsole() {
  restoreTerminal();
  if (console.terminal >= 0) ::close(console.terminal);
  console.terminal = -1;
}

void restoreTerminal() {
  if (!keyModeOn || !ownModeSaved || console.terminal < 0) return;
  while (::tcsetattr(console.terminal, TCSANOW, &console.ownMode) < 0 && errno == EINTR) {
  }
  keyModeOn = 0;
}
