// The test-support layer itself, shown on plain programs: that each mode of the program runner
// really gives the program the terminal and streams it promises, that the child helper and the
// tool runner collect everything, and that the workspace and the fake clock hold, so that the
// other tests can rely on them.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "support/child_process.h"
#include "support/program_run.h"
#include "support/questionnaire.h"
#include "support/screens.h"
#include "support/texts.h"
#include "support/tool_run.h"

namespace kvztest {
namespace {

using namespace std::chrono_literals;

// Runs a shell script instead of the program.
RunOptions shell(RunOptions options, std::string script) {
  // Only the program and its arguments are replaced. The mode, streams, timeout and other fields
  // of the options stay as passed in, so a test can still adjust the result, for example with a
  // fake clock.
  options.program = "/bin/sh";
  options.arguments = {"-c", std::move(script)};
  return options;
}

// The && chain turns every check into the exit status, so 0 means that all of them held. Opening
// /dev/tty succeeds only for a process with a controlling terminal, and stty size prints rows
// before columns, hence "25 80".
TEST(Harness, TerminalModeGivesAControllingTerminalOf80By25OnAllThreeStreams) {
  Workspace workspace;
  ProgramRun run(
      workspace,
      shell(inTerminal(), "test -t 0 && test -t 1 && test -t 2 && : </dev/tty && stty size"));
  EXPECT_EQ(run.wait(), exitedWith(0));
  EXPECT_NE(run.output().find("25 80"), std::string::npos) << printable(run.output());
}

TEST(Harness, RedirectedOutputKeepsTheTerminalForInputAndCapturesStdoutExactly) {
  Workspace workspace;
  // The terminal turns the typed CR into the LF that ends read, so line holds "abc". Octal 334 is
  // the byte DC. Had stdout still passed through the terminal, its LF would have become CR LF and
  // the exact comparison would fail.
  ProgramRun run(workspace, shell(withRedirectedOutput(),
                                  "test -t 0 && ! test -t 1 && : </dev/tty && read line && "
                                  "printf '%s\\334\\r\\n' \"$line\" && echo oops >&2"));
  run.type("abc\r");
  EXPECT_EQ(run.wait(), exitedWith(0));
  EXPECT_EQ(run.output(), "abc\xDC\r\n");
  EXPECT_EQ(run.errorOutput(), "oops\n");
  EXPECT_NE(run.terminalOutput().find("abc"), std::string::npos);  // the terminal's echo
}

TEST(Harness, NoTerminalModeHasNoControllingTerminalAndPassesBytesUnchanged) {
  Workspace workspace;
  // The length is given because the first byte is NUL: built from the bare literal, the string
  // would end there and be empty.
  const std::string bytes("\x00\x87\xDC\r\n\x1A", 6);
  for (Input kind : {Input::pipe, Input::file}) {
    // The subshell matters: a failed redirection on the special built-in ":" may end the shell
    // running it, and then cat would never start.
    const RunOptions options =
        shell(withoutTerminal(bytes, kind), "! (: </dev/tty) 2>/dev/null && exec cat");
    ProgramRun run(workspace, options);
    EXPECT_EQ(run.wait(), exitedWith(0));
    EXPECT_EQ(run.output(), bytes);
  }
}

TEST(Harness, StandardStreamsCanBeClosedOrSpecial) {
  Workspace workspace;
  struct Case {
    Input input;
    Output output;
    const char* check;
  } const cases[] = {
      {Input::closed, Output::captured, "! test -e /proc/$$/fd/0"},
      {Input::devNull, Output::captured, "test \"$(readlink /proc/$$/fd/0)\" = /dev/null"},
      {Input::pipe, Output::closed, "! test -e /proc/$$/fd/1"},
      {Input::pipe, Output::devFull, "test \"$(readlink /proc/$$/fd/1)\" = /dev/full"},
      {Input::pipe, Output::brokenPipe, "test -p /proc/$$/fd/1 && trap '' PIPE && ! echo x"},
  };
  // The checks look at /proc/$$ because $$ stays the main shell's process id even inside $(...),
  // where readlink's own stdout is a different pipe. In the broken pipe case SIGPIPE is ignored
  // first, so that echo reports an error, which "!" turns into success, instead of the shell being
  // killed.
  for (const Case& c : cases) {
    RunOptions options = shell(withoutTerminal("", c.input), c.check);
    options.output = c.output;
    ProgramRun run(workspace, options);
    EXPECT_EQ(run.wait(), exitedWith(0)) << c.check;
  }
}

TEST(Harness, WaitForFollowsTheDialogueAndSignalsReachTheProgram) {
  Workspace workspace;
  ProgramRun run(workspace, shell(inTerminal(), "echo ready; read line; echo ready; exec cat"));
  ASSERT_TRUE(run.waitFor("ready"));
  // The search begins after the previous match, so the first "ready" is not found again. This
  // failure is expected and costs the full 200 ms.
  EXPECT_FALSE(run.waitFor("ready", 200ms));  // the second one comes only after a line
  run.type("\r");
  ASSERT_TRUE(run.waitFor("ready"));
  run.type("\x03");  // Ctrl-C on the terminal: SIGINT to the program
  EXPECT_EQ(run.wait(), killedBy(SIGINT));
  EXPECT_FALSE(run.waitFor("never"));  // fails at once after the end

  ProgramRun other(workspace, shell(inTerminal(), "exec cat"));
  other.sendSignal(SIGTERM);
  EXPECT_EQ(other.wait(), killedBy(SIGTERM));
}

TEST(Harness, TypedLinesThatTheProgramLeftUnreadAreCountedAfterItsEnd) {
  Workspace workspace;
  ProgramRun run(workspace, shell(inTerminal(), "read line"));
  // In line mode a read returns at most one line, so the shell takes "first" and leaves the rest
  // with the terminal: six letters plus the line end make 7.
  run.type("first\rsecond\r");
  EXPECT_EQ(run.wait(), exitedWith(0));
  EXPECT_EQ(run.unreadTerminalInput(), 7);  // "second" and its line end
}

TEST(Harness, AProgramThatDoesNotStartOrDoesNotEndFailsTheTest) {
  // The macro passes only if the block raises exactly one non-fatal failure containing the given
  // text, so a second failure from the same run would break this test.
  EXPECT_NONFATAL_FAILURE(
      {
        Workspace workspace;
        RunOptions options = inTerminal();
        options.program = "/nonexistent/kvz";
        ProgramRun run(workspace, options);
        run.wait();
      },
      "cannot start /nonexistent/kvz");
  EXPECT_NONFATAL_FAILURE(
      {
        Workspace workspace;
        RunOptions options = shell(withoutTerminal(""), "exec sleep 30");
        options.timeout = 300ms;
        ProgramRun run(workspace, options);
        run.wait();
      },
      "did not end within 300 ms");
}

TEST(Harness, TerminalModesCanBeComparedAfterTheRun) {
  Workspace workspace;
  // wait() has to come before the comparison, because terminalModes() reads the modes as they are
  // at that moment and the script may still be changing them.
  ProgramRun polite(workspace, shell(inTerminal(), "stty -echo; stty echo"));
  polite.wait();
  EXPECT_TRUE(sameTerminalModes(polite.modesBefore(), polite.terminalModes()));

  ProgramRun rude(workspace, shell(inTerminal(), "stty -echo -icanon"));
  rude.wait();
  EXPECT_FALSE(sameTerminalModes(rude.modesBefore(), rude.terminalModes()));

  RunOptions options = shell(inTerminal(), "stty -a");
  options.terminalSetup = [](termios& modes) { modes.c_lflag &= ~ECHO; };
  ProgramRun prepared(workspace, options);
  prepared.wait();
  // The space after "-echo" keeps longer names such as -echoe or -echok from matching.
  EXPECT_NE(prepared.output().find("-echo "), std::string::npos);
}

TEST(Harness, WorkspaceFilesAndReadOnlyHoldForTheProgram) {
  std::string path;
  {
    // The inner scope ends the workspace's life before the last check, while path keeps its name.
    // The run, declared later, is destroyed first.
    Workspace workspace;
    path = workspace.path();
    workspace.write("kvz.cfg", crlfLines({"40", "0"}));
    EXPECT_EQ(workspace.read("kvz.cfg"), "40\r\n0\r\n");
    workspace.write("locked", "x");
    workspace.makeReadOnly("locked");
    workspace.makeDirectory("folder");
    // The second echo runs only if the first is refused, so the file "new" is itself proof that
    // "locked" could not be written, and the exit status 0 comes from that second echo.
    ProgramRun run(workspace, shell(withoutTerminal(""), "echo y >locked || echo z >new"));
    EXPECT_EQ(run.wait(), exitedWith(0));
    EXPECT_EQ(workspace.read("locked"), "x");  // read-only even though the tests run as root
    EXPECT_EQ(workspace.files(), (std::vector<std::string>{"folder", "kvz.cfg", "locked", "new"}));
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(Harness, TextsAreSpelledInUtf8AndBecomeKamenicky) {
  // A hex escape takes in every hex digit that follows it, so these literals work because "j" and
  // the space are none. A letter from a to f there would need a split literal.
  EXPECT_EQ(toKamenicky(u8"Příjmení č"), "P\xA9\xA1jmen\xA1 \x87");
  EXPECT_EQ(toUtf8("\x87\xDC\xDF"), "č▄▀");
  EXPECT_EQ(printable("a\r\n\xDC"), "a\\x0D\\x0A\\xDC");
}

TEST(Harness, TheFakeClockStandsStillUntilTheTestMovesIt) {
  Workspace workspace;
  RunOptions options =
      shell(inTerminal(), "date '+%F %T'; sleep 1.2; date '+%T'; read line; date '+%T'");
  options.fakeClock = "2026-01-05 23:59:58";
  ProgramRun run(workspace, options);
  // Both readings must match in one piece although 1.2 seconds of sleep lie between them; a
  // running clock would already show 23:59:59 or later.
  ASSERT_TRUE(run.waitFor("2026-01-05 23:59:58\r\n23:59:58\r\n"));
  // The clock is moved before the key is typed, since the last date runs as soon as read returns.
  run.setClock("2026-01-06 00:00:03");
  run.type("\r");
  EXPECT_EQ(run.wait(), exitedWith(0));
  EXPECT_NE(run.output().find("\r\n00:00:03\r\n"), std::string::npos) << printable(run.output());
}

TEST(Harness, AChildIsReadWhileItRunsAndItsEndIsSeen) {
  // Far more than a pipe holds: a helper that waited before reading would hang here.
  const ChildOutcome chatty = runInChild([] {
    // 64 blocks of 4096 bytes make 262144 bytes, against the 65536 a Linux pipe holds by default.
    // The single bytes on stderr in between show that both streams are collected and kept apart.
    const std::string block(4096, 'x');
    for (int i = 0; i < 64; ++i) {
      if (write(STDOUT_FILENO, block.data(), block.size()) < 0) _exit(90);
      if (write(STDERR_FILENO, "e", 1) < 0) _exit(90);
    }
  });
  EXPECT_EQ(chatty.status, exitedWith(childReturnedStatus));
  EXPECT_EQ(chatty.output.size(), 64u * 4096u);
  EXPECT_EQ(chatty.errors, std::string(64, 'e'));

  Workspace workspace;
  workspace.write("here", "");
  ChildOptions options;
  options.input = "typed\n";
  options.folder = workspace.path();
  const ChildOutcome reader = runInChild(
      [] {
        char buffer[16] = {};
        // "typed" and its line end are 6 bytes; the larger buffer would reveal surplus input.
        const bool typed = read(STDIN_FILENO, buffer, sizeof buffer) == 6;
        const bool noTerminal = open("/dev/tty", O_RDONLY) < 0;
        // The relative name is found only if the child was started in options.folder.
        const bool inFolder = access("here", F_OK) == 0;
        _exit(typed && noTerminal && inFolder ? 0 : 1);
      },
      options);
  EXPECT_EQ(reader.status, exitedWith(0));
  EXPECT_EQ(runInChild([] { raise(SIGTERM); }).status, killedBy(SIGTERM));
}

TEST(Harness, ToolsRunInTheirFolderAndAreKilledAfterTheirTimeout) {
  Workspace workspace;
  workspace.write("inside", "");
  const std::string before = std::filesystem::current_path().string();
  const ToolRun listed = runTool(workspace.path(), "/bin/ls", {"-1"});
  EXPECT_EQ(listed.status, exitedWith(0));
  EXPECT_EQ(listed.standardOutput, "inside\n");
  EXPECT_EQ(std::filesystem::current_path().string(), before);
  const ToolRun failing = runTool(workspace.path(), "/bin/ls", {"missing"});
  // GNU ls exits with 2 when a name given on its command line cannot be accessed.
  EXPECT_EQ(failing.status, exitedWith(2));
  EXPECT_NE(failing.standardError.find("missing"), std::string::npos);
  EXPECT_NONFATAL_FAILURE(runTool(workspace.path(), "/bin/sleep", {"30"}, 300ms),
                          "did not end within 300 ms");
}

TEST(Harness, EnteringTheWorkspaceLastsAsLongAsTheGuard) {
  const std::string before = std::filesystem::current_path().string();
  Workspace workspace;
  {
    // The guard needs a name: an unnamed result would be destroyed at the end of this statement,
    // before the next line looks at the folder.
    const auto entered = workspace.enter();
    EXPECT_EQ(std::filesystem::current_path().string(), workspace.path());
  }
  EXPECT_EQ(std::filesystem::current_path().string(), before);
}

TEST(Harness, ResultLinesAndTextsAreTakenApart) {
  // An empty line in the middle is kept, and a last line without a line end still counts. A line
  // end at the very end adds no empty element, as the next case shows.
  EXPECT_EQ(splitLines("a\r\nb\r\n\r\nc"), (std::vector<std::string>{"a", "b", "", "c"}));
  EXPECT_EQ(splitLines("a\nb\n", "\n"), (std::vector<std::string>{"a", "b"}));
  // Each field is closed by a comma and a space, the last one too, so four separators give four
  // fields and nothing between two of them gives an empty one. Without the closing separator, as
  // in "1, 2", the helper reports a test failure.
  EXPECT_EQ(resultFields("1, , Ab Cd, 0, \r\n"), (std::vector<std::string>{"1", "", "Ab Cd", "0"}));
  EXPECT_NONFATAL_FAILURE(resultFields("1, 2\r\n"), "a result file's line ends");
}

}  // namespace
}  // namespace kvztest
