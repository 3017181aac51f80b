// The test harness itself, shown on plain programs: that each mode really gives the program
// the terminal and streams it promises, so that the end-to-end tests can rely on it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "support/kvz_run.h"
#include "support/texts.h"

namespace kvztest {
namespace {

using namespace std::chrono_literals;

// Runs a shell script instead of the program.
RunOptions shell(RunOptions options, std::string script) {
  // Only the program and its arguments are replaced; the terminal, streams and timeout stay as the
  // chosen mode set them.
  options.program = "/bin/sh";
  options.arguments = {"-c", std::move(script)};
  return options;
}

TEST(Harness, TerminalModeGivesAControllingTerminalOf80By25OnAllThreeStreams) {
  Workspace workspace;
  // The conditions are joined by &&, so exit code 0 means that each one held. Opening /dev/tty
  // succeeds only with a controlling terminal, and stty prints the rows before the columns.
  ProgramRun run(
      workspace,
      shell(inTerminal(), "test -t 0 && test -t 1 && test -t 2 && : </dev/tty && stty size"));
  EXPECT_EQ(run.wait(), exitedWith(0));
  EXPECT_NE(run.output().find("25 80"), std::string::npos) << printable(run.output());
}

TEST(Harness, RedirectedOutputKeepsTheTerminalForInputAndCapturesStdoutExactly) {
  Workspace workspace;
  // Octal 334 is the byte DC, which is not valid UTF-8 by itself, so its arrival shows that the
  // captured output is not converted.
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
  // The length is given because the text begins with a zero byte, where a plain C string would
  // end. The other bytes are ones that a terminal or a text conversion might alter.
  const std::string bytes("\x00\x87\xDC\r\n\x1A", 6);
  for (Input kind : {Input::pipe, Input::file}) {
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
    // The shell looks up its own descriptors under /proc and answers by its exit code, which works
    // even where its output is closed or full.
    const char* check;
  } const cases[] = {
      {Input::closed, Output::captured, "! test -e /proc/$$/fd/0"},
      {Input::devNull, Output::captured, "test \"$(readlink /proc/$$/fd/0)\" = /dev/null"},
      {Input::pipe, Output::closed, "! test -e /proc/$$/fd/1"},
      {Input::pipe, Output::devFull, "test \"$(readlink /proc/$$/fd/1)\" = /dev/full"},
  };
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
  // A successful waitFor uses up the text it found, so the same word is found again only when the
  // program prints it anew.
  ASSERT_TRUE(run.waitFor("ready"));
  EXPECT_FALSE(run.waitFor("ready", 200ms));  // the second one comes only after a line
  run.type("\r");
  ASSERT_TRUE(run.waitFor("ready"));
  // The script ends in exec cat, so the signal kills the very process that the harness waits for,
  // with no shell left to turn it into an exit code.
  run.type("\x03");  // Ctrl-C on the terminal: SIGINT to the program
  EXPECT_EQ(run.wait(), killedBy(SIGINT));
  EXPECT_FALSE(run.waitFor("never"));  // fails at once after the end

  ProgramRun other(workspace, shell(inTerminal(), "exec cat"));
  other.sendSignal(SIGTERM);
  EXPECT_EQ(other.wait(), killedBy(SIGTERM));
}

TEST(Harness, AProgramThatDoesNotStartOrDoesNotEndFailsTheTest) {
  // The failure expected here is caught by the macro and must contain the given text; if the
  // harness stayed silent, this test would fail.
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
  // Echo is switched off and on again: only the modes before and after the run are compared, not
  // those in between.
  ProgramRun polite(workspace, shell(inTerminal(), "stty -echo; stty echo"));
  polite.wait();
  EXPECT_TRUE(sameTerminalModes(polite.modesBefore(), polite.terminalModes()));

  ProgramRun rude(workspace, shell(inTerminal(), "stty -echo -icanon"));
  rude.wait();
  EXPECT_FALSE(sameTerminalModes(rude.modesBefore(), rude.terminalModes()));

  RunOptions options = shell(inTerminal(), "stty -a");
  // The setup changes the modes before the program starts, so stty already reports them changed.
  options.terminalSetup = [](termios& modes) { modes.c_lflag &= ~ECHO; };
  ProgramRun prepared(workspace, options);
  prepared.wait();
  // The space after "-echo" keeps longer names such as "-echoe" from matching.
  EXPECT_NE(prepared.output().find("-echo "), std::string::npos);
}

TEST(Harness, WorkspaceFilesAndReadOnlyHoldForTheProgram) {
  std::string path;
  {
    Workspace workspace;
    path = workspace.path();
    workspace.write("kvz.cfg", crlfLines({"40", "0"}));
    EXPECT_EQ(workspace.read("kvz.cfg"), "40\r\n0\r\n");
    workspace.write("locked", "x");
    workspace.makeReadOnly("locked");
    workspace.makeDirectory("folder");
    // The write to the locked file has to fail for the file "new" to appear, and the second echo
    // then makes the exit code 0.
    ProgramRun run(workspace, shell(withoutTerminal(""), "echo y >locked || echo z >new"));
    EXPECT_EQ(run.wait(), exitedWith(0));
    EXPECT_EQ(workspace.read("locked"), "x");  // read-only even though the tests run as root
    EXPECT_EQ(workspace.files(), (std::vector<std::string>{"folder", "kvz.cfg", "locked", "new"}));
  }
  // The workspace went out of scope with the block above and has to remove its folder, the
  // read-only file included.
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(Harness, TextsAreSpelledInUtf8AndBecomeKamenicky) {
  EXPECT_EQ(toKamenicky(u8"Příjmení č"), "P\xA9\xA1jmen\xA1 \x87");
  EXPECT_EQ(toUtf8("\x87\xDC\xDF"), "č▄▀");
  // Two lines of 77 and 78 characters, each with CR LF, and an empty line: 161 bytes, one per
  // character in this encoding.
  EXPECT_EQ(bannerBytes().size(), 77u + 2 + 78 + 2 + 2);
  EXPECT_EQ(printable("a\r\n\xDC"), "a\\x0D\\x0A\\xDC");
}

}  // namespace
}  // namespace kvztest
