// The terminal is left as it was found, however the run ends: at its end, after a failure,
// after a signal or a break key while it waits for a typed line or for a key.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/program_run.h"
#include "support/questionnaire.h"
#include "support/texts.h"

namespace kvztest {
namespace {

// A terminal set up unlike the usual defaults, so that "restored" cannot mean "reset".
RunOptions inUnusualTerminal() {
  RunOptions options = inTerminal();
  options.terminalSetup = [](termios& modes) {
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
    modes.c_iflag |= IXANY;
    modes.c_cc[VERASE] = 0x08;
    modes.c_cc[VMIN] = 3;
  };
  return options;
}

// A test of `itemCount` items: one item in the item file, empty instruction and norms files.
void prepareTest(const Workspace& workspace, std::string_view itemCount) {
  workspace.write(questionnaire(itemCount, itemFile({item("Otázka první")})));
}

// Registers, starts the items and waits until the first one awaits its key in key mode.
void startAtTheFirstItem(ProgramRun& run) {
  ASSERT_NO_FATAL_FAILURE(registerAndStartAtTerminal(run));
  ASSERT_TRUE(run.waitFor("1.Otázka první"));
  ASSERT_TRUE(run.waitForTerminalModes(inKeyMode));
}

TEST(Terminal, IsLeftAsFoundWhenTheRunFailsOrIsRefusedAtStartUp) {
  Workspace workspace;
  ProgramRun missing(workspace, inUnusualTerminal());  // no kvz.cfg
  EXPECT_EQ(missing.wait(), exitedWith(2));
  EXPECT_TRUE(sameTerminalModes(missing.modesBefore(), missing.terminalModes()));

  workspace.write("kvz.cfg", crlfLines({"211", "0", "i", "n", "o"}));
  ProgramRun refused(workspace, inUnusualTerminal());
  EXPECT_NE(refused.wait(), exitedWith(0));
  EXPECT_NE(refused.output().find("211"), std::string::npos) << printable(refused.output());
  EXPECT_TRUE(sameTerminalModes(refused.modesBefore(), refused.terminalModes()));
}

// The whole run with no item.
TEST(Terminal, IsLeftAsFoundAfterACompleteRun) {
  Workspace workspace;
  prepareTest(workspace, "0");
  ProgramRun run(workspace, inUnusualTerminal());
  registerAndStartAtTerminal(run);
  ASSERT_TRUE(run.waitFor("Test skončen, děkuji za spolupráci. Stiskněte ENTER"));
  run.type("\r");
  EXPECT_EQ(run.wait(), exitedWith(0));
  EXPECT_TRUE(sameTerminalModes(run.modesBefore(), run.terminalModes()));
}

// What a run makes of a mode found without line editing or echo: the mode with them, erase
// shown, the signal keys and ENTER as a line end.
termios mended(termios modes) {
  modes.c_lflag |= ICANON | ECHO | ECHOE | ISIG | IEXTEN;
  modes.c_iflag |= ICRNL | IXON;
  return modes;
}

// Key mode as a run killed while it awaited a key leaves it behind.
void leftInKeyMode(termios& modes) {
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
}

// A terminal found without line editing or echo is mended at the start: the replies are
// typed in line mode and echoed, and the terminal is left in that mode after key mode. A mode
// with both is left as found, whatever else it lacks.
TEST(Terminal, AModeWithoutLineEditingOrEchoIsMendedForTheRunAndAfterIt) {
  struct Case {
    const char* what;
    void (*setup)(termios&);
    bool mended;
  } const cases[] = {
      {"key mode", leftInKeyMode, true},
      {"raw mode", [](termios& modes) { cfmakeraw(&modes); }, true},
      {"no echo", [](termios& modes) { modes.c_lflag &= ~static_cast<tcflag_t>(ECHO); }, true},
      {"no line editing", [](termios& modes) { modes.c_lflag &= ~static_cast<tcflag_t>(ICANON); },
       true},
      {"line mode with echo, without signal keys or erase shown",
       [](termios& modes) { modes.c_lflag &= ~static_cast<tcflag_t>(ISIG | ECHOE); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Workspace workspace;
    prepareTest(workspace, "1");
    RunOptions options = inTerminal();
    options.terminalSetup = c.setup;
    ProgramRun run(workspace, options);
    ASSERT_NO_FATAL_FAILURE(startAtTheFirstItem(run));
    run.type("1");
    ASSERT_TRUE(run.waitFor("Test skončen"));
    run.type("\r");
    EXPECT_EQ(run.wait(), exitedWith(0));
    const termios expected = c.mended ? mended(run.modesBefore()) : run.modesBefore();
    EXPECT_TRUE(sameTerminalModes(expected, run.terminalModes()));
    // The surname was echoed as it was typed, before the next question.
    const std::string& screen = run.output();
    const std::size_t asked = screen.find("Příjmeni ?");
    const std::size_t next = screen.find("Jmeno ?", asked);
    ASSERT_NE(next, std::string::npos) << printable(screen);
    EXPECT_NE(screen.substr(asked, next - asked).find("Novák"), std::string::npos)
        << printable(screen);
  }
}

// A run that fails at start-up leaves such a terminal mended too.
TEST(Terminal, AModeWithoutLineEditingOrEchoIsMendedWhenTheRunFailsAtStartUp) {
  Workspace workspace;  // no kvz.cfg
  RunOptions options = inTerminal();
  options.terminalSetup = leftInKeyMode;
  ProgramRun run(workspace, options);
  EXPECT_EQ(run.wait(), exitedWith(2));
  EXPECT_TRUE(sameTerminalModes(mended(run.modesBefore()), run.terminalModes()));
}

// The surname question waits for a typed line. The terminal is in its own line mode, so
// Ctrl-C and Ctrl-\ typed on it send SIGINT and SIGQUIT.
TEST(Terminal, SignalsAndTheirKeysWhileALineIsReadEndTheRunWith255) {
  struct Case {
    const char* what;
    int signal;         // sent to the program, or 0
    const char* typed;  // else typed on the terminal
  } const cases[] = {{"SIGTERM", SIGTERM, ""},
                     {"SIGHUP", SIGHUP, ""},
                     {"SIGQUIT", SIGQUIT, ""},
                     {"Ctrl-C", 0, "\x03"},
                     {"Ctrl-\\", 0, "\x1C"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Workspace workspace;
    prepareTest(workspace, "1");
    ProgramRun run(workspace, inUnusualTerminal());
    ASSERT_TRUE(run.waitFor("Příjmeni ? (ukončete stiskem klávesy ENTER) :   "));
    ASSERT_TRUE(run.waitFor("  :  "));
    run.type("Nov");  // half a line typed
    if (c.signal != 0) {
      run.sendSignal(c.signal);
    } else {
      run.type(c.typed);
    }
    EXPECT_EQ(run.wait(), exitedWith(255));
    EXPECT_EQ(run.output().find("Runtime error"), std::string::npos) << printable(run.output());
    EXPECT_TRUE(sameTerminalModes(run.modesBefore(), run.terminalModes()));
  }
}

// The first item waits for its key in key mode. Keys typed with the break key go with the
// run: none is left for the shell, not even when there are more of them than the program
// takes in at once (a pasted text).
TEST(Terminal, SignalsAndTheBreakKeyWhileAKeyIsAwaitedEndTheRunWith255) {
  struct Case {
    const char* what;
    int signal;         // sent to the program, or 0
    std::string typed;  // else typed on the terminal, the break key Ctrl-\ among it
  } const cases[] = {
      {"SIGTERM", SIGTERM, ""},
      {"SIGHUP", SIGHUP, ""},
      // Every other signal that would end the process without a core dump.
      {"SIGUSR1", SIGUSR1, ""},
      {"SIGUSR2", SIGUSR2, ""},
      {"SIGALRM", SIGALRM, ""},
      {"SIGVTALRM", SIGVTALRM, ""},
      {"SIGPROF", SIGPROF, ""},
      {"SIGIO", SIGIO, ""},
      {"SIGPWR", SIGPWR, ""},
      {"SIGSTKFLT", SIGSTKFLT, ""},
      {"SIGRTMIN", SIGRTMIN, ""},
      {"SIGRTMAX", SIGRTMAX, ""},
      {"Ctrl-\\", 0, "\x1C"},
      {"Ctrl-\\ and a pasted text", 0, "\x1C" + repeated("echo typed ahead\r", 40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Workspace workspace;
    prepareTest(workspace, "1");
    ProgramRun run(workspace, inUnusualTerminal());
    ASSERT_NO_FATAL_FAILURE(startAtTheFirstItem(run));
    if (c.signal != 0) {
      run.sendSignal(c.signal);
    } else {
      run.type(c.typed);
      EXPECT_TRUE(run.waitFor("^C\r"));
    }
    EXPECT_EQ(run.wait(), exitedWith(255));
    EXPECT_EQ(run.output().find("Runtime error"), std::string::npos) << printable(run.output());
    EXPECT_TRUE(sameTerminalModes(run.modesBefore(), run.terminalModes()));
    EXPECT_EQ(run.unreadTerminalInput(), 0);
  }
}

// A fault signal restores the terminal and then does what it would have done: the run dies of
// it (in the sanitizer build, the sanitizer reports the faults it handles and ends the run).
TEST(Terminal, AFaultSignalRestoresTheTerminalAndStaysACrash) {
  struct Case {
    const char* what;
    int signal;
    bool sanitizerReports;  // the sanitizer handles this signal
  } const cases[] = {
      {"SIGSEGV", SIGSEGV, true}, {"SIGBUS", SIGBUS, true},    {"SIGFPE", SIGFPE, true},
      {"SIGILL", SIGILL, false},  {"SIGABRT", SIGABRT, false}, {"SIGTRAP", SIGTRAP, false},
      {"SIGSYS", SIGSYS, false},  {"SIGXCPU", SIGXCPU, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Workspace workspace;
    prepareTest(workspace, "1");
    ProgramRun run(workspace, inUnusualTerminal());
    ASSERT_NO_FATAL_FAILURE(startAtTheFirstItem(run));
    run.sendSignal(c.signal);
    const ExitStatus status = run.wait();
    if (sanitizerBuild && c.sanitizerReports) {
      EXPECT_NE(status, exitedWith(0));
      EXPECT_NE(run.output().find("AddressSanitizer"), std::string::npos)
          << printable(run.output());
    } else {
      EXPECT_EQ(status, killedBy(c.signal));
    }
    EXPECT_TRUE(sameTerminalModes(run.modesBefore(), run.terminalModes()));
    EXPECT_EQ(workspace.files(),
              withJournals({"NovJan.s%1", "instr.txt", "items.txt", "kvz.cfg", "norms.txt"}));
  }
}

// A file-size limit does not kill the run: the write fails (EFBIG) and the run ends with 101,
// like a full disk. The placeholder, 1260 bytes, is cut at the limit of 512.
TEST(Terminal, AFileSizeLimitEndsTheRunLikeAFullDisk) {
  Workspace workspace;
  prepareTest(workspace, "1");
  RunOptions options = inUnusualTerminal();
  options.program = "/bin/sh";
  options.arguments = {"-c", "ulimit -f 1 && exec \"$0\"", KVZ_BINARY};
  ProgramRun run(workspace, options);
  for (const auto& [question, reply] :
       {std::pair{"Příjmeni ?", "Novák\r"}, std::pair{"Jmeno ?", "Jan\r"},
        std::pair{"pohlaví", "1\r"}}) {
    ASSERT_TRUE(run.waitFor(question));
    run.type(reply);
  }
  EXPECT_EQ(run.wait(), exitedWith(101));
  EXPECT_NE(run.output().find("Runtime error 101 at "), std::string::npos)
      << printable(run.output());
  EXPECT_TRUE(sameTerminalModes(run.modesBefore(), run.terminalModes()));
  EXPECT_EQ(workspace.read("NovJan.s%1"), std::string(placeholder(), 0, 512));
}

// The terminal hangs up while the first item waits for its key: the kernel sends SIGHUP and
// the terminal's reads fail. The run ends as on SIGHUP alone, not as a failure. Nothing of the
// terminal can be seen any more, so the output is redirected, and registration is typed ahead.
TEST(Terminal, AHangUpWhileAKeyIsAwaitedEndsTheRunWith255) {
  Workspace workspace;
  prepareTest(workspace, "1");
  ProgramRun run(workspace, withRedirectedOutput());
  run.type("Novák\rJan\r1\r30\r2\r1.1.2000\r\r");
  ASSERT_TRUE(run.waitFor(toKamenicky(u8"1.Otázka první")));
  ASSERT_TRUE(run.waitForTerminalModes(inKeyMode));
  ASSERT_TRUE(run.waitUntilBlocked());
  run.hangUp();
  EXPECT_EQ(run.wait(), exitedWith(255));
  EXPECT_EQ(run.output().find("Runtime error"), std::string::npos) << printable(run.output());
  EXPECT_EQ(run.errorOutput(), "kvz: the run was broken off; go on with: cd " + workspace.path() +
                                   " && " KVZ_BINARY " --resume NovJan.j%1\n");
}

// A hang-up whose SIGHUP comes only later (the signal blocked, as a parent may hand it on): the
// terminal's read fails first, while a key or a typed line is awaited, and the run ends as on
// SIGHUP all the same, not as a failure of the terminal or of standard input.
TEST(Terminal, AHangUpEndsTheRunWith255WhenTheReadFailsBeforeItsSignal) {
  struct Case {
    std::string what;
    std::string typedAhead;  // before the wait
    std::string awaited;     // in the output, once the wait begins
  };
  for (const Case& c : std::vector<Case>{
           {"a key", "Novák\rJan\r1\r30\r2\r1.1.2000\r\r", toKamenicky(u8"1.Otázka první")},
           {"a typed line", "", toKamenicky(u8"Příjmeni ?")},
       }) {
    SCOPED_TRACE(c.what);
    Workspace workspace;
    prepareTest(workspace, "1");
    RunOptions options = withRedirectedOutput();
    options.blockedSignals = {SIGHUP};
    ProgramRun run(workspace, options);
    if (!c.typedAhead.empty()) run.type(c.typedAhead);
    ASSERT_TRUE(run.waitFor(c.awaited));
    ASSERT_TRUE(run.waitUntilBlocked());
    run.hangUp();
    EXPECT_EQ(run.wait(), exitedWith(255));
    EXPECT_EQ(run.output().find("Runtime error"), std::string::npos) << printable(run.output());
    EXPECT_EQ(run.errorOutput().find("failed"), std::string::npos) << run.errorOutput();
  }
}

// The pid of the one child of `parent`.
pid_t childOf(pid_t parent) {
  std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                         "/children");
  pid_t child = 0;
  children >> child;
  return child;
}

// A stop (SIGTSTP) while a key is awaited gives the shell its terminal back as it was; after
// "fg" key mode returns and the item is answered as usual. The program runs as a job of a shell
// with job control, as at a real prompt (a job without one would not be stopped at all).
TEST(Terminal, AStopWhileAKeyIsAwaitedRestoresTheTerminalAndFgGoesOn) {
  Workspace workspace;
  prepareTest(workspace, "1");
  RunOptions options = inUnusualTerminal();
  options.program = "/bin/bash";
  options.arguments = {"-m", "-c", "stty -g > modes-before; \"$0\"; stty -g > modes-stopped; fg",
                       KVZ_BINARY};
  ProgramRun run(workspace, options);
  registerAndStartAtTerminal(run);
  ASSERT_TRUE(run.waitFor("1.Otázka první"));
  ASSERT_TRUE(run.waitForTerminalModes(inKeyMode));
  const pid_t kvz = childOf(run.pid());
  ASSERT_GT(kvz, 0);
  ::kill(kvz, SIGTSTP);
  for (int waited = 0; !workspace.exists("modes-stopped") && waited < 500; ++waited) {
    ::usleep(10000);
  }
  ASSERT_TRUE(workspace.exists("modes-stopped")) << "the program was not stopped";
  ASSERT_TRUE(run.waitForTerminalModes(inKeyMode));  // back in key mode after fg
  run.type("1");
  ASSERT_TRUE(run.waitFor("Test skončen"));
  run.type("\r");
  EXPECT_EQ(run.wait(), exitedWith(0));
  EXPECT_EQ(workspace.read("modes-stopped"), workspace.read("modes-before"));
  EXPECT_TRUE(sameTerminalModes(run.modesBefore(), run.terminalModes()));
}

}  // namespace
}  // namespace kvztest
