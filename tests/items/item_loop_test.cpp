// The item loop seen from outside: item screens, the bell after item 25, and how the item file
// is read, by the real program without a terminal (the exact bytes on standard output).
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

TEST(ItemFile, RecordsAreFoundByCountingLinesAndMissingOnesAreEmpty) {
  // One extra line in record 1 shifts everything after it by one line; the file ends inside
  // item 3. Record 2 is meant for scale 4, key 2; shifted, its display line 12 ("3") becomes
  // the scale line and its scale line ("4") the key.
  Item second = numberedItem(2, "Otázka 2", "4", "2");
  second[11] = std::string(1, '3');
  std::vector<std::string> lines = itemLines({numberedItem(1, "Otázka 1"), second});
  lines.insert(lines.begin() + 1, "navic");
  std::string file;
  for (const std::string& line : lines) file += line + std::string(crlf);
  Workspace workspace;
  workspace.write(itemQuestionnaire("3", {}));
  workspace.write("items.txt", file);

  std::string expected;
  for (int number = 1; number <= 3; ++number) {
    Item shown;
    for (int line = 0; line < 14; ++line) {
      const std::size_t index = static_cast<std::size_t>(14 * (number - 1) + line);
      if (index < lines.size()) shown[static_cast<std::size_t>(line)] = lines[index];
    }
    expected += itemScreen(number, shown);
  }
  // Item 2 shows the key line of record 1 as its first line.
  ASSERT_TRUE(expected.find("2.1\r\n") != std::string::npos);
  const std::string phase = itemPhaseOf(workspace, "122");
  EXPECT_TRUE(phase.starts_with(expected)) << printable(phase);
  // Item 1: scale line not a number, key 5: answer 1 scores nothing. Item 2: scale 3, key 4:
  // answer 2 is the middle answer. Item 3: empty scale and key lines: slot 0.
  EXPECT_EQ(firstOf(resultFields(workspace.read("NovJan.s%1")), 3),
            (std::vector<std::string>{"0", "1", "1"}));
  std::vector<std::string> scores(28, "0");
  scores[3 - 1] = "1";
  EXPECT_EQ(firstOf(resultFields(workspace.read("NovJan.v%1")), 28), scores);
}

TEST(ItemFile, IsOpenedEvenWhenNoItemIsShown) {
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
