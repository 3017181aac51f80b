// The controlling terminal on Linux: /dev/tty, its modes, its keys and the signals that end
// or stop the run.
#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/failure.h"
#include "platform/gathered_output.h"
#include "platform/key_decoder.h"
#include "platform/run_end.h"
#include "platform/write_all.h"

namespace {

struct Terminal {
  int descriptor = -1;            // the controlling terminal, -1 when there is none
  bool isStandardOutput = false;  // the standard output stream goes to the same terminal
  termios ownMode{};              // the terminal's mode as we found it (mended if broken)

  // Keys read in key mode.
  unsigned char keyBytes[256];  // bytes read from the terminal, not yet turned into keys
  int keyStart = 0;             // first unread byte in `keyBytes`
  int keyLength = 0;            // bytes held in `keyBytes`
  KeyDecoder decoder;           // turns them into keys
};
static_assert(sizeof Terminal::keyBytes >= longestKey, "a key's bytes fit in the buffer");

Terminal terminal;

// Set from signal handlers too, so kept apart as sig_atomic_t.
volatile sig_atomic_t ownModeSaved = 0;  // ownMode holds the terminal's mode
volatile sig_atomic_t keyModeOn = 0;     // the terminal is in key mode

// Every change of the terminal's mode goes through here.
void setMode(const termios& mode) {
  while (::tcsetattr(terminal.descriptor, TCSANOW, &mode) < 0 && errno == EINTR) {
  }
}

// A mode without line editing or echo was left by a program that could not restore it (a run
// killed while it awaited a key leaves key mode behind): the replies, and the shell's commands
// after the run, would be typed blind and without line editing. It is mended into line mode
// with echo, erase shown, the signal keys, the extended editing keys, output flow control and
// ENTER ending a line (everything key mode turns off, so that the mode a killed run left
// becomes the one it found); every other setting stays as found, and a mended mode needs no
// more mending. Returns whether the mode was changed.
bool mendLineMode(termios& mode) {
  constexpr tcflag_t lineModeFlags = ICANON | ECHO;
  if ((mode.c_lflag & lineModeFlags) == lineModeFlags) return false;
  mode.c_lflag |= ICANON | ECHO | ECHOE | ISIG | IEXTEN;
  mode.c_iflag |= ICRNL | IXON;
  return true;
}

void enterKeyMode() {
  if (terminal.descriptor < 0 || keyModeOn || !ownModeSaved) return;
  termios keyMode = terminal.ownMode;
  keyMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  // ENTER comes as the CR it sends, as it does from a pipe, and Ctrl-J stays an LF.
  keyMode.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
  keyMode.c_cc[VMIN] = 1;
  keyMode.c_cc[VTIME] = 0;
  keyModeOn = 1;  // set first, so that a signal arriving now restores the mode
  setMode(keyMode);
}

void restoreOnRunEnd(const RunEnd&) {
  restoreTerminal();
}

void onEndingSignal(int signalNumber) {
  endRun(RunEnd::brokenOff(signalNumber));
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

// Signals whose default action would end the process without a core dump: each ends the run
// like SIGTERM. SIGQUIT, the quit key's signal, belongs here too, though it would dump core.
constexpr int endingSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGALRM, SIGUSR1,
                                 SIGUSR2, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};
// Signals of a fault in the program: the terminal is restored, then the signal does what it
// would have done, so that a crash stays a crash (and a sanitizer's report comes out).
constexpr int faultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGXCPU};

// The actions the fault signals had before ours: the default, or a sanitizer's handler.
struct sigaction previousFaultActions[NSIG];

void onFaultSignal(int signalNumber, siginfo_t* info, void*) {
  runShutdownSteps(RunEnd::crashed(signalNumber));
  ::sigaction(signalNumber, &previousFaultActions[signalNumber], nullptr);
  // A fault raised by the processor comes again when the handler returns, now to the
  // earlier action; a signal sent by someone is sent again. It is blocked until we return.
  if (info == nullptr || info->si_code <= 0) ::raise(signalNumber);
}

void installSignalHandlers() {
  struct sigaction ending {};
  ending.sa_handler = onEndingSignal;
  ::sigemptyset(&ending.sa_mask);
  for (int signalNumber : endingSignals) ::sigaction(signalNumber, &ending, nullptr);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) {
    ::sigaction(signalNumber, &ending, nullptr);
  }
  struct sigaction fault {};
  fault.sa_sigaction = onFaultSignal;
  fault.sa_flags = SA_SIGINFO;
  ::sigemptyset(&fault.sa_mask);
  for (int signalNumber : faultSignals) {
    ::sigaction(signalNumber, &fault, &previousFaultActions[signalNumber]);
  }
  struct sigaction stop {};
  stop.sa_handler = onStopSignal;
  ::sigemptyset(&stop.sa_mask);
  ::sigaction(SIGTSTP, &stop, nullptr);
  // A closed pipe on standard output is a failed write, not a silent death; a file-size limit
  // is a failed write too (EFBIG, code 101), like a full disk.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

// Reads what the terminal has for us: waits up to `timeoutMs` (-1: for ever) for bytes, then
// takes in one read whatever is there.
void readTerminalBytes(int timeoutMs, Where where) {
  if (terminal.keyStart > 0) {
    std::memmove(terminal.keyBytes, terminal.keyBytes + terminal.keyStart,
                 static_cast<std::size_t>(terminal.keyLength - terminal.keyStart));
    terminal.keyLength -= terminal.keyStart;
    terminal.keyStart = 0;
  }
  pollfd ready{terminal.descriptor, POLLIN, 0};
  while (terminal.keyLength < static_cast<int>(sizeof terminal.keyBytes)) {
    // Waiting for ever is the read itself (key mode has VMIN 1): the key wakes the read.
    if (timeoutMs >= 0) {
      const int polled = ::poll(&ready, 1, timeoutMs);
      if (polled < 0 && errno == EINTR) continue;
      if (polled <= 0) return;
    }
    const ssize_t got =
        ::read(terminal.descriptor, terminal.keyBytes + terminal.keyLength,
               sizeof terminal.keyBytes - static_cast<std::size_t>(terminal.keyLength));
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // A terminal that has hung up reads as its end or fails with EIO: the run ends as its
    // SIGHUP ends it, whichever of the two comes first.
    if (got == 0 || (got < 0 && errno == EIO)) endRun(RunEnd::brokenOff(SIGHUP));
    if (got < 0) failRun(failureCodeFor(errno, false), {"the terminal"}, where);
    terminal.keyLength += static_cast<int>(got);
    return;
  }
}

int keyBytesHeld() {
  return terminal.keyLength - terminal.keyStart;
}

// Ends the run for the break key; the keys typed with it go too.
[[noreturn]] void breakOffRun(Where where) {
  terminal.keyStart = terminal.keyLength = 0;
  ::tcflush(terminal.descriptor, TCIFLUSH);
  writeTerminal("^C\r\n", where);
  endRun(RunEnd::brokenOff());
}

}  // namespace

void startTerminal() {
  onRunEnd(restoreOnRunEnd);
  terminal.descriptor = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal.descriptor >= 0 && ::tcgetattr(terminal.descriptor, &terminal.ownMode) == 0) {
    // A mended mode is set at once: the registration replies are typed in it.
    if (mendLineMode(terminal.ownMode)) setMode(terminal.ownMode);
    ownModeSaved = 1;
  }
  // The standard output stream is the controlling terminal itself when the terminal's session
  // is ours (/dev/tty is a device of its own, so device numbers do not tell).
  terminal.isStandardOutput = terminal.descriptor >= 0 && ::isatty(STDOUT_FILENO) == 1 &&
                              ::tcgetsid(STDOUT_FILENO) == ::getsid(0);
  installSignalHandlers();
}

bool haveTerminal() {
  return terminal.descriptor >= 0;
}

void writeTerminal(std::string_view bytes, Where where) {
  if (terminal.descriptor < 0) return;
  if (terminal.isStandardOutput) {
    gatherOutput(bytes, where);  // one stream, one order: delivered with the console text
    return;
  }
  deliverOutput(where);  // what was written before reaches its device first
  writeAll(terminal.descriptor, "the terminal", bytes, where);
}

int readTerminalKey(Where where) {
  enterKeyMode();
  // Keys typed ahead are decoded from what was read with them; a look for more (a break key
  // typed after them) is needed only then: with nothing held, the wait below reads it all.
  if (keyBytesHeld() > 0) readTerminalBytes(0, where);
  bool timedOut = false;
  for (;;) {
    const std::span<const unsigned char> unread(terminal.keyBytes + terminal.keyStart,
                                                static_cast<std::size_t>(keyBytesHeld()));
    const KeyStep step = nextKey(terminal.decoder, unread, timedOut);
    terminal.keyStart += static_cast<int>(step.used);
    if (step.kind == KeyStep::Kind::key) return step.key;
    if (step.kind == KeyStep::Kind::breakKey) breakOffRun(where);
    // The key is not complete: wait for the rest of its sequence, or for ever for a key.
    const int held = keyBytesHeld();
    readTerminalBytes(held == 0 ? -1 : sequenceTimeoutMs, where);
    timedOut = keyBytesHeld() == held;
  }
}

void restoreTerminal() {
  if (!keyModeOn || !ownModeSaved || terminal.descriptor < 0) return;
  setMode(terminal.ownMode);
  keyModeOn = 0;
}
