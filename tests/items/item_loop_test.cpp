// The item loop seen from outside: item screens, the bell after item 25 and the item file's
// opening, by the real program without a terminal (the exact bytes on standard output).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/questionnaire.h"
#include "support/screens.h"
#include "support/texts.h"

namespace kvztest {
namespace {

TEST(ItemScreens, LayoutAndNumbersAreExactWithAndWithoutLeadingBlanksInLineOne) {
  std::vector<Item> items;
  for (int number = 1; number <= 10; ++number) {
    // Odd items begin with blanks, even ones do not.
    const std::string first =
        (number % 2 == 1 ? "   " : "") + std::string("Otázka ") + std::to_string(number);
    items.push_back(numberedItem(number, first));
  }
  Workspace workspace;
  workspace.write(itemQuestionnaire("10", items));
  std::string expected;
  for (int number = 1; number <= 10; ++number) expected += itemScreen(number, items[number - 1]);
  const std::string phase = itemPhaseOf(workspace, "1231231231");
  EXPECT_TRUE(phase.starts_with(expected)) << printable(phase);
  // Spelled out: no padding of the number, the blanks of line 1 right after the ".".
  EXPECT_NE(phase.find("\r\n9.   " + toKamenicky("Otázka 9") + "\r\n"), std::string::npos);
  EXPECT_NE(phase.find("\r\n10." + toKamenicky("Otázka 10") + "\r\n"), std::string::npos);
}

TEST(ItemScreens, TheBellSoundsAfterItem25AndNotAfter24Or26) {
  const std::vector<Item> items = numberedItems(26);
  Workspace workspace;
  workspace.write(itemQuestionnaire("26", items));
  std::string expected;
  for (int number = 1; number <= 26; ++number) {
    expected += itemScreen(number, items[number - 1]);
    if (number == 25) expected += bellLine;
  }
  const std::string phase = itemPhaseOf(workspace, std::string(26, '1'));
  EXPECT_TRUE(phase.starts_with(expected)) << printable(phase);
  EXPECT_FALSE(phase.substr(expected.size()).starts_with(bellLine)) << printable(phase);
}

TEST(ItemScreens, TheItemFileIsOpenedEvenWhenNoItemIsShown) {
  struct Case {
    const char* itemCount;
    bool itemFileExists;
    int exitCode;
  } const cases[] = {{"0", false, 2}, {"-3", false, 2}, {"0", true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.itemCount << (c.itemFileExists ? " with" : " without") << " an item file");
    Workspace workspace;
    workspace.write(itemQuestionnaire(c.itemCount, numberedItems(1)));
    if (!c.itemFileExists) workspace.remove("items.txt");
    ProgramRun run(workspace, withoutTerminal(keyedInput("1")));
    EXPECT_EQ(run.wait(), exitedWith(c.exitCode));
    const std::string phase = afterInstructionScreen(run.output(), pokynyScreen());
    EXPECT_FALSE(phase.starts_with("1.")) << printable(phase);
    if (c.exitCode == 2) {
      EXPECT_TRUE(phase.starts_with("Runtime error 002 at ")) << printable(phase);
    }
  }
}

}  // namespace
}  // namespace kvztest
