// The answer keys of an item, seen from outside: the real program without a terminal (every
// key a byte of standard input, the exact bytes on standard output) or on a pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/questionnaire.h"
#include "support/screens.h"
#include "support/texts.h"

namespace kvztest {
namespace {

// Registers on a terminal and waits for item 1 in key mode.
void startItemsAtTerminal(ProgramRun& run, const std::vector<Item>& items) {
  ASSERT_NO_FATAL_FAILURE(registerAtTerminal(run));
  ASSERT_TRUE(run.waitFor(toUtf8(readyPrompt())));
  run.type("\r");
  ASSERT_TRUE(run.waitFor(toUtf8(itemScreen(1, items[0]))));
  ASSERT_TRUE(run.waitForTerminalModes(inKeyMode));
}

// On a terminal: ENTER at the result screen ends the run.
void finishAtTerminal(ProgramRun& run) {
  ASSERT_TRUE(run.waitFor("Test skončen"));
  run.type("\r");
  EXPECT_EQ(run.wait(), exitedWith(0));
}

TEST(AnswerKeys, EveryKeyButOneTwoOrThreeGetsTheRetryLineAndTheBell) {
  const std::vector<Item> items = numberedItems(3);
  Workspace workspace;
  workspace.write(itemQuestionnaire("3", items));
  const std::string refusal = retryLine() + std::string(bellLine);
  const std::string expected = itemScreen(1, items[0]) + repeated(refusal, 2) +
                               itemScreen(2, items[1]) + repeated(refusal, 8) +
                               itemScreen(3, items[2]);
  // Item 1: 4, a, then 3. Item 2: 0, 9, blank, +, -, $, and a CR and an LF, two keys, then 2.
  // Item 3: 1.
  const std::string phase = itemPhaseOf(workspace,
                                        "4a3"
                                        "09 +-$\r\n2"
                                        "1");
  EXPECT_TRUE(phase.starts_with(expected)) << printable(phase);
  EXPECT_FALSE(phase.substr(expected.size()).starts_with(retryLine())) << printable(phase);
}

TEST(AnswerKeys, AKeyWithoutACharacterIsJudgedAgainByItsCode) {
  // Without a terminal the keys are the bytes of standard input, so a 0 followed by "2" is
  // what readKey gives for a key without a character whose code is "2": the 0 is refused
  // once, the "2" answers. No key of the terminal has a code of "1", "2" or "3".
  const std::vector<Item> items = numberedItems(2);
  Workspace workspace;
  workspace.write(itemQuestionnaire("2", items));
  const std::string expected =
      itemScreen(1, items[0]) + retryLine() + std::string(bellLine) + itemScreen(2, items[1]);
  const std::string phase = itemPhaseOf(workspace, std::string("\0"
                                                               "2"
                                                               "1",
                                                               3));
  EXPECT_TRUE(phase.starts_with(expected)) << printable(phase);
  EXPECT_FALSE(phase.substr(expected.size()).starts_with(retryLine())) << printable(phase);
}

// Ctrl-C, Ctrl-S and Ctrl-Q are keys like any other in key mode: no signal, no flow control
// (Ctrl-S would freeze the output of the terminal until Ctrl-Q).
TEST(AnswerKeys, OnATerminalF2IsRefusedTwiceAndCtrlCCtrlSAndCtrlQOnce) {
  const std::vector<Item> items = numberedItems(2);
  Workspace workspace;
  workspace.write(itemQuestionnaire("2", items));
  ProgramRun run(workspace, inPlainTerminal());
  ASSERT_NO_FATAL_FAILURE(startItemsAtTerminal(run, items));
  const std::string refusal = retryLine() + std::string(bellLine);
  run.type("\x1bOQ");  // F2: 0, then its scan code 60 ("<")
  ASSERT_TRUE(run.waitFor(repeated(refusal, 2)));
  for (const char* control : {"\x03", "\x13", "\x11"}) {
    run.type(control);
    ASSERT_TRUE(run.waitFor(refusal)) << printable(control);
  }
  run.type("1");
  // The item is answered: the screen is cleared and the next item shown at once.
  const std::string next = std::string(clearScreenCodes) + toUtf8(itemScreen(2, items[1]));
  ASSERT_TRUE(run.waitFor(next));
  const std::string& screen = run.output();
  const std::string item1 = toUtf8(itemScreen(1, items[0]));
  const std::size_t at = screen.find(item1);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(screen.substr(at + item1.size()), repeated(refusal, 5) + next) << printable(screen);
  run.type("1");
  finishAtTerminal(run);
}

TEST(AnswerKeys, KeysTypedAheadAnswerTheNextItemAtOnce) {
  const std::vector<Item> items = numberedItems(3);
  Workspace workspace;
  workspace.write(itemQuestionnaire("3", items));
  ProgramRun run(workspace, inPlainTerminal());
  ASSERT_NO_FATAL_FAILURE(startItemsAtTerminal(run, items));
  run.type("12");  // the 2 is typed before item 2 is on the screen
  ASSERT_TRUE(run.waitFor(std::string(clearScreenCodes) + toUtf8(itemScreen(2, items[1])) +
                          std::string(clearScreenCodes) + toUtf8(itemScreen(3, items[2]))));
  run.type("3");
  finishAtTerminal(run);
}

TEST(AnswerKeys, ThePauseEndsForEveryCountAndKeepsTheKeys) {
  // The pause counts up to the configured count; 32767 is the largest a 16-bit count can be.
  const std::vector<Item> items = numberedItems(2);
  const std::string expected =
      itemScreen(1, items[0]) + retryLine() + std::string(bellLine) + itemScreen(2, items[1]);
  for (const char* pause : {"32767", "-1", "1000"}) {
    SCOPED_TRACE(pause);
    Workspace workspace;
    workspace.write(itemQuestionnaire("2", items, pause));
    const std::string phase = itemPhaseOf(workspace, "412");
    EXPECT_TRUE(phase.starts_with(expected)) << printable(phase);
  }
}

TEST(AnswerKeys, TheQuitKeyDuringAnItemEndsTheRunWith255AndBooksNothing) {
  const std::vector<Item> items = numberedItems(3);
  Workspace workspace;
  workspace.write(itemQuestionnaire("3", items));
  const std::vector<std::string> inputs = workspace.files();
  RunOptions options = inPlainTerminal();
  options.terminalSetup = [](termios& modes) {
    modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);  // unlike the usual defaults
    modes.c_cc[VMIN] = 3;
  };
  ProgramRun run(workspace, options);
  ASSERT_NO_FATAL_FAILURE(startItemsAtTerminal(run, items));
  run.type("1");
  ASSERT_TRUE(run.waitFor(toUtf8(itemScreen(2, items[1]))));
  run.type("\x1C");
  EXPECT_EQ(run.wait(), exitedWith(255));
  // After the screen's "^C", the line on standard error (the same terminal) that says how the
  // run goes on.
  const std::string goOn = "kvz: the run was broken off; go on with: cd " + workspace.path() +
                           " && " KVZ_BINARY " --resume NovJan.j%1\n";
  EXPECT_TRUE(run.output().ends_with(toUtf8(itemScreen(2, items[1])) + "^C\r\n" + goOn))
      << printable(run.output());
  EXPECT_EQ(run.output().find("Runtime error"), std::string::npos);
  EXPECT_TRUE(sameTerminalModes(run.modesBefore(), run.terminalModes()));
  // No result file: only the placeholder that registration reserved the name with.
  std::vector<std::string> expectedFiles = inputs;
  expectedFiles.push_back("NovJan.s%1");
  EXPECT_EQ(workspace.files(), withJournals(expectedFiles));
  EXPECT_EQ(workspace.read("NovJan.s%1"), placeholder());
}

}  // namespace
}  // namespace kvztest
