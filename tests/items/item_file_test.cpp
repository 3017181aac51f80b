// How the item file is read: by its byte reader in process, and as the item screens and the
// result files of the real program without a terminal show it.
#include "items/item_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/questionnaire.h"
#include "support/screens.h"
#include "support/texts.h"

namespace kvztest {
namespace {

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

// The byte reader over a whole text: records of fourteen lines cut at 80 characters, a record
// cut short by the end of text, and empty records after it.
TEST(ItemFile, TheByteReaderGivesRecordsOfFourteenLines) {
  std::vector<std::string> lines = itemLines({numberedItem(1, "Otázka 1", "4", "2")});
  lines[0] = repeated("A", 90);
  lines.push_back("navic");
  const std::string text = crlfLines(lines);
  TextReader reader = textReaderOver(text);
  const ItemRecord first = readItemRecord(reader);
  EXPECT_EQ(first.lines[1], repeated("A", 80));
  EXPECT_EQ(first.lines[itemScaleLine], "4");
  EXPECT_EQ(first.lines[itemKeyLine], "2");
  const ItemRecord second = readItemRecord(reader);
  EXPECT_EQ(second.lines[1], "navic");
  EXPECT_EQ(second.lines[2], "");
  const ItemRecord third = readItemRecord(reader);
  for (int line = 1; line <= itemRecordLines; ++line) EXPECT_EQ(third.lines[line], "") << line;
  EXPECT_EQ(reader.line, itemRecordLines + 2);
}

}  // namespace
}  // namespace kvztest
