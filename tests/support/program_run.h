// One run of a real program (kvz by default): started in a working folder with its standard
// streams and terminal set up as a test needs, fed with typed keys, watched, and waited for.
// This is the one engine of the tests that start a program; runTool wraps it for the tools.
//
//   Workspace workspace;
//   workspace.write("kvz.cfg", crlfLines({"40", "0", "items", "instr", "norms"}));
//   ProgramRun run(workspace, inTerminal());        // on a pseudo-terminal
//   ASSERT_TRUE(run.waitFor("Příjmeni ?"));         // a terminal shows UTF-8
//   run.type("Novák\r");
//   EXPECT_EQ(run.wait(), exitedWith(0));
//
//   ProgramRun piped(workspace, withoutTerminal("Novák\r\n"));
//   EXPECT_EQ(piped.wait(), exitedWith(0));
//   EXPECT_TRUE(piped.output().starts_with(bannerBytes()));  // redirected: Kamenický bytes
//
//   RunOptions options = inTerminal();
//   options.fakeClock = "2026-01-05 23:59:58";      // a frozen clock the test moves
//   ProgramRun timed(workspace, options);
//   timed.setClock("2026-01-06 00:00:03");
//
//   options.preload = {KVZ_SYNC_FAILURE_SHIM};       // a library that changes a system call
//   options.environment = {"KVZ_TEST_FOLDER_SYNC_ERRNO=5"};
//
// A run that does not end within its timeout is killed and fails the test.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/exit_status.h"
#include "support/workspace.h"

namespace kvztest {

enum class Mode {
  // A pseudo-terminal of 80x25 is the controlling terminal and stdin, stdout and stderr.
  terminal,
  // The pseudo-terminal is the controlling terminal and stdin; stdout and stderr are captured.
  terminalWithRedirectedOutput,
  // No controlling terminal at all (a new session); stdin, stdout and stderr as chosen.
  noTerminal,
};

// Standard input of a run without a terminal.
enum class Input {
  pipe,     // a pipe carrying `RunOptions::input` (and whatever type() adds)
  file,     // a regular file holding `RunOptions::input`
  devNull,  // /dev/null
  closed,   // file descriptor 0 not open
};

// Standard output of a run whose output is redirected.
enum class Output {
  captured,    // a regular file, read back byte for byte
  devFull,     // /dev/full: every write fails with "no space left"
  brokenPipe,  // a pipe whose reading end is closed: every write fails with EPIPE
  closed,      // file descriptor 1 not open
};

struct RunOptions {
  Mode mode = Mode::terminal;
  std::string input;  // noTerminal: the bytes of standard input
  Input inputKind = Input::pipe;
  bool keepInputOpen = false;  // pipe: input goes on (type()) until closeInput()
  Output output = Output::captured;
  std::chrono::milliseconds timeout = std::chrono::seconds(10);  // for the whole run
  std::function<void(termios&)> terminalSetup;  // adjusts the terminal's modes before the start
  std::string program = KVZ_BINARY;
  std::vector<std::string> arguments;
  // When set, the program runs on a preloaded fake clock that stands still at this local
  // time ("YYYY-MM-DD hh:mm:ss", time zone UTC) until setClock moves it.
  std::string fakeClock;
  // Shared libraries preloaded into the program, after the fake clock when it has one.
  std::vector<std::string> preload;
  // Variables ("NAME=value") added to the test's environment, each in place of one of its name.
  std::vector<std::string> environment;
  // Signals the program starts with blocked, as a parent may hand them on: one of them then
  // reaches it only once it unblocks the signal, after what the signal's cause did otherwise.
  std::vector<int> blockedSignals;
};

// The three ways to start the program; adjust further fields of the result where needed.
RunOptions inTerminal();
// On a terminal that passes on exactly the bytes written (without the usual LF to CR LF).
RunOptions inPlainTerminal();
RunOptions withRedirectedOutput(Output output = Output::captured);
RunOptions withoutTerminal(std::string input, Input kind = Input::pipe);

inline constexpr std::chrono::milliseconds defaultWait = std::chrono::seconds(10);

// The programs run under AddressSanitizer, whose handler reports the faults it catches.
inline constexpr bool sanitizerBuild = KVZ_SANITIZER_BUILD != 0;

class ProgramRun {
 public:
  ProgramRun(const std::string& folder, RunOptions options);
  ProgramRun(const Workspace& workspace, RunOptions options)
      : ProgramRun(workspace.path(), std::move(options)) {}
  ~ProgramRun();  // kills a run that is still going
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // Types bytes on the terminal (or, without a terminal, adds them to the input pipe).
  void type(std::string_view bytes);
  // Ends the input pipe (noTerminal with keepInputOpen).
  void closeInput();

  // Waits until the text appears in output() after the end of the previous waitFor's match;
  // fails (without killing the run) when it has not appeared within the timeout or the run
  // ended first. On a terminal the text is the UTF-8 the terminal shows; redirected output
  // is Kamenický (use toKamenicky).
  testing::AssertionResult waitFor(std::string_view text,
                                   std::chrono::milliseconds timeout = defaultWait);
  // The same on the terminal's output, also in terminalWithRedirectedOutput mode.
  testing::AssertionResult waitForTerminal(std::string_view text,
                                           std::chrono::milliseconds timeout = defaultWait);

  // Waits until the terminal's modes satisfy `condition`, e.g. until key mode is on:
  //   run.waitForTerminalModes([](const termios& m) { return !(m.c_lflag & ICANON); })
  testing::AssertionResult waitForTerminalModes(std::function<bool(const termios&)> condition,
                                                std::chrono::milliseconds timeout = defaultWait);

  // Waits until the program sleeps in a blocking call: after its output, it waits for a key
  // or a line, and every clock reading before that wait has been taken.
  testing::AssertionResult waitUntilBlocked(std::chrono::milliseconds timeout = defaultWait);

  void sendSignal(int signal);
  // Hangs the terminal up: closes its master side, as when the terminal window or the line
  // goes away. The kernel sends SIGHUP to the program (it leads the terminal's session) and
  // its terminal reads and writes fail. What the terminal shows from now on is lost, and its
  // modes can no longer be read.
  void hangUp();
  // Sets the fake clock (RunOptions::fakeClock) to another local time.
  void setClock(std::string_view localTime);
  // Waits for the end of the run; one that outlives its timeout is killed and fails the test.
  ExitStatus wait();
  bool ended();

  // The bytes of standard output: in terminal mode everything the terminal received (echo
  // included, UTF-8, with the terminal's LF to CR LF); else the captured file.
  const std::string& output();
  // Everything the terminal received (empty without a terminal).
  const std::string& terminalOutput();
  // The bytes of standard error when it is captured (not in terminal mode).
  const std::string& errorOutput();

  // The terminal's modes just before the start (after terminalSetup), and now. The harness
  // holds the terminal open, so they can be read after the run has ended.
  const termios& modesBefore() const { return modesBefore_; }
  termios terminalModes() const;
  // The bytes typed on the terminal that nobody has read: after the run, what its shell would
  // read next (in the terminal's own line mode, complete lines only).
  int unreadTerminalInput() const;

  pid_t pid() const { return pid_; }
  // The program's peak resident memory in kilobytes (its rusage), once it has ended.
  long maxResidentKilobytes() const { return maxResidentKilobytes_; }

 private:
  void start(const std::string& folder);
  void pump(int waitMilliseconds);  // moves bytes between the run and the test, notes its end
  void readCaptured();
  std::string clockFile() const;
  testing::AssertionResult waitIn(const std::string& (ProgramRun::*stream)(), std::size_t& cursor,
                                  std::string_view text, std::chrono::milliseconds timeout);
  std::string describe();

  RunOptions options_;
  pid_t pid_ = -1;
  bool ended_ = false;
  ExitStatus status_;
  long maxResidentKilobytes_ = 0;
  std::chrono::steady_clock::time_point deadline_;

  int master_ = -1;      // the terminal's master side
  int slave_ = -1;       // the terminal itself, held open for its modes
  int inputWrite_ = -1;  // our end of the input pipe
  std::string pendingInput_;
  int outputRead_ = -1;           // reading the captured standard output
  int errorRead_ = -1;            // reading the captured standard error
  std::string captureDirectory_;  // the captured streams and the fake clock's time

  std::string terminalOutput_;
  std::string output_;
  std::string errorOutput_;
  std::size_t outputCursor_ = 0;
  std::size_t terminalCursor_ = 0;
  termios modesBefore_{};
};

// Key mode: the terminal no longer collects lines. Keys typed before it would be echoed.
bool inKeyMode(const termios& modes);

// Compares two sets of terminal modes field by field (flags, control characters, speeds).
testing::AssertionResult sameTerminalModes(const termios& expected, const termios& actual);

}  // namespace kvztest
