// What the console lets reach the terminal and the result files: control bytes of the data
// files are shown as glyphs on a terminal and kept exactly in redirected output; control bytes
// typed in a registration reply are stored as "?".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/questionnaire.h"
#include "support/screens.h"
#include "support/texts.h"

namespace kvztest {
namespace {

// An item line full of escape sequences and other control bytes.
const std::string hostileLine =
    "\x1b]0;titulek\x07"      // sets the window title
    "\x1b]52;c;dGVzdA==\x07"  // writes the clipboard
    "\x1b[6n"                 // asks for the cursor position
    "\x01\x1f\x7f|\t|\b|";    // glyphs; TAB and BS stay

std::vector<Item> hostileItems() {
  Item hostile = item("Otázka");
  hostile[1] = hostileLine;
  return {hostile};
}

// The terminal's output without the screen-clearing sequences that kvz writes itself.
std::string withoutClearing(std::string text) {
  for (std::size_t at; (at = text.find(clearScreenCodes)) != std::string::npos;) {
    text.erase(at, clearScreenCodes.size());
  }
  return text;
}

TEST(Console, ControlBytesOfShownTextReachATerminalAsGlyphs) {
  Workspace workspace;
  workspace.write(itemQuestionnaire("1", hostileItems()));
  ProgramRun run(workspace, inPlainTerminal());
  ASSERT_NO_FATAL_FAILURE(registerAndStartAtTerminal(run));
  ASSERT_TRUE(run.waitFor("1.Otázka"));
  ASSERT_TRUE(run.waitForTerminalModes(inKeyMode));
  run.type("1");
  ASSERT_TRUE(run.waitFor("Test skončen"));
  run.type("\r");
  EXPECT_EQ(run.wait(), exitedWith(0));
  const std::string shown = withoutClearing(run.output());
  EXPECT_EQ(shown.find('\x1b'), std::string::npos) << printable(shown);
  EXPECT_NE(shown.find("←]0;titulek\a←]52;c;dGVzdA==\a←[6n☺▼⌂|\t|\b|\r\n"), std::string::npos)
      << printable(shown);
}

// Console text is gathered, and delivered whole before the run waits: once it waits for a key
// or a line, everything that asks for it has arrived, the clear before the screen.
TEST(Console, WhatAsksForAKeyOrALineHasArrivedWhenTheRunWaits) {
  const std::vector<Item> items = numberedItems(2);
  Workspace workspace;
  workspace.write(itemQuestionnaire("2", items));  // the empty norms file gives norm scores 0
  RunOptions options = inPlainTerminal();
  options.fakeClock = "2026-01-05 10:00:00";  // every time 0
  ProgramRun run(workspace, options);
  ASSERT_NO_FATAL_FAILURE(registerAndStartAtTerminal(run));
  ASSERT_TRUE(run.waitForTerminalModes(inKeyMode));
  ASSERT_TRUE(run.waitUntilBlocked());
  EXPECT_TRUE(run.output().ends_with(toUtf8(itemScreen(1, items[0])))) << printable(run.output());
  run.type("1");
  ASSERT_TRUE(run.waitFor("2."));
  ASSERT_TRUE(run.waitUntilBlocked());
  EXPECT_TRUE(
      run.output().ends_with(std::string(clearScreenCodes) + toUtf8(itemScreen(2, items[1]))))
      << printable(run.output());
  run.type("1");
  ASSERT_TRUE(run.waitFor("Test skončen"));
  ASSERT_TRUE(run.waitUntilBlocked());
  const std::string profile = resultScreen(std::vector<int>(28, 0), std::vector<int>(28, 0));
  EXPECT_TRUE(run.output().ends_with(toUtf8(profile))) << printable(run.output());
  run.type("\r");
  EXPECT_EQ(run.wait(), exitedWith(0));
}

TEST(Console, RedirectedOutputKeepsTheExactBytes) {
  Workspace workspace;
  workspace.write(itemQuestionnaire("1", hostileItems()));
  ProgramRun run(workspace, withoutTerminal(keyedInput("1") + "\r\n"));
  EXPECT_EQ(run.wait(), exitedWith(0));
  EXPECT_NE(run.output().find(hostileLine + "\r\n"), std::string::npos) << printable(run.output());
}

TEST(Console, ControlBytesInARegistrationReplyAreStoredAsQuestionMarks) {
  struct Case {
    const char* what;
    bool atTerminal;
  } const cases[] = {{"typed at a terminal", true}, {"redirected", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Workspace workspace;
    workspace.write(questionnaire("0"));
    const Respondent respondent{"A\x1b[31mb\x01",
                                "Jan",
                                "1",
                                "30",
                                "2",
                                "1.\x07"
                                "1.2000"};
    std::string answers;
    if (c.atTerminal) {
      ProgramRun run(workspace, inPlainTerminal());
      ASSERT_NO_FATAL_FAILURE(registerAndStartAtTerminal(run, respondent));
      ASSERT_TRUE(run.waitFor("Test skončen"));
      run.type("\r");
      EXPECT_EQ(run.wait(), exitedWith(0));
    } else {
      ProgramRun run(workspace, withoutTerminal(keyedInput("", respondent) + "\r\n"));
      EXPECT_EQ(run.wait(), exitedWith(0));
    }
    const std::vector<std::string> fields = resultFields(workspace.read("A?[Jan.s%1"));
    ASSERT_EQ(fields.size(), 216u);
    EXPECT_EQ(fields[205], "A?[31mb? Jan");
    EXPECT_EQ(fields[208], "1.?1.2000");
  }
}

}  // namespace
}  // namespace kvztest
