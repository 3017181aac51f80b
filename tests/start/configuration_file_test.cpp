// How the real program reads kvz.cfg: each line's parse, seen in the item count refusal at
// start-up, and what the lines do to a whole run.
#include "start/configuration_file.h"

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

// The item count is visible at start-up: above 210 the run ends before the banner, with one
// line on stderr that names the count. So these cases show how each line is read and parsed.
TEST(Configuration, LinesAreReadAndParsedAsTheItemCountShows) {
  struct Case {
    const char* what;
    std::string content;
    bool refused;  // the count read is above 210
  } const cases[] = {
      {"211", crlfLines({"211", "0", "i", "n", "o"}), true},
      {"210 is the most", crlfLines({"210", "0", "i", "n", "o"}), false},
      {"leading blanks", crlfLines({"  211", "0", "i", "n", "o"}), true},
      {"a trailing blank gives 0", crlfLines({"211 ", "0", "i", "n", "o"}), false},
      {"hexadecimal", crlfLines({"$D3", "0", "i", "n", "o"}), true},
      {"hexadecimal, small letters", crlfLines({"$d3", "0", "i", "n", "o"}), true},
      {"plus sign", crlfLines({"+211", "0", "i", "n", "o"}), true},
      {"negative", crlfLines({"-211", "0", "i", "n", "o"}), false},
      {"cut to 16 bits: 65536 + 211", crlfLines({"65747", "0", "i", "n", "o"}), true},
      {"15 characters", crlfLines({"000000000000211", "0", "i", "n", "o"}), true},
      {"18 characters, the first 15 zeros", crlfLines({"000000000000000211", "0", "i", "n", "o"}),
       false},
      {"not a number gives 0", crlfLines({"4O", "0", "i", "n", "o"}), false},
      {"211 on line 2 is the pause", crlfLines({"40", "211", "i", "n", "o"}), false},
      {"four lines", crlfLines({"211", "0", "i", "n"}), true},
      {"one line without a line end", "211", true},
      {"an empty file", "", false},
      {"a sixth line is not read", crlfLines({"40", "0", "i", "n", "o", "211"}), false},
      {"CR alone ends a line", "211\r0\ri\rn\ro\r", true},
      {"LF alone does not", "211\n0\ni\nn\no\n", false},
      {"Ctrl-Z ends the text", std::string("\x1A") + crlfLines({"211", "0", "i", "n", "o"}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Workspace workspace;
    workspace.write("kvz.cfg", c.content);
    ProgramRun run(workspace, withoutTerminal("", Input::devNull));
    const ExitStatus status = run.wait();
    if (c.refused) {
      EXPECT_EQ(status.signal, 0);
      EXPECT_NE(status.code, 0);
      EXPECT_EQ(run.output(), "");
      const std::string& message = run.errorOutput();
      EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
      EXPECT_TRUE(message.ends_with("\n")) << message;
      EXPECT_NE(message.find("211"), std::string::npos) << message;
      EXPECT_EQ(workspace.files(), std::vector<std::string>{"kvz.cfg"});
    } else {
      EXPECT_TRUE(run.output().starts_with(bannerBytes())) << printable(run.output());
    }
  }
}

// ----- What the configuration does to a whole run, without a terminal: every reply and key
// comes from standard input. -----

constexpr int answerKeys = 40;

// A woman of 19 (the first norms block), ENTER at the ready prompt, `keys` answer keys "1",
// the lines that the norms conversion reads from standard input, if any, and ENTER at the
// result screen (keys left over make part of the line it waits for).
std::string wholeRunInput(int keys = answerKeys, std::string_view normsLines = "") {
  const Respondent woman{"Novák", "Jana", "2", "19", "2", "1.1.2000"};
  return keyedInput(std::string(keys, '1'), woman) + std::string(normsLines) + "\r\n";
}

// `count` items whose first line is "Otázka".
std::string otazkaItems(int count) {
  return itemFile(std::vector<Item>(static_cast<std::size_t>(count), item("Otázka")));
}

int itemScreensShown(const std::string& output) {
  const std::string itemStart = toKamenicky(".Otázka") + std::string(crlf);
  int count = 0;
  for (std::size_t at = output.find(itemStart); at != std::string::npos;
       at = output.find(itemStart, at + 1)) {
    ++count;
  }
  return count;
}

TEST(Configuration, TheItemCountLineDecidesHowManyItemsAreShown) {
  struct Case {
    const char* line;
    int items;
  } const cases[] = {
      {"40", 40}, {"40 ", 0}, {"$28", 40}, {"-5", 0}, {"000000000000000040", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Workspace workspace;
    workspace.write(questionnaire(c.line, otazkaItems(answerKeys)));
    workspace.write("kvz.cfg", crlfLines({c.line, "0", "items.txt", "instr.txt", "norms.txt",
                                          "a sixth line is never read"}));
    ProgramRun run(workspace, withoutTerminal(wholeRunInput()));
    EXPECT_EQ(run.wait(), exitedWith(0));
    EXPECT_EQ(itemScreensShown(run.output()), c.items);
    if (c.items > 0) {
      EXPECT_NE(run.output().find(toKamenicky("40.Otázka")), std::string::npos);
    }
  }
}

TEST(Configuration, AFourLineConfigurationTakesTheNormsFromStandardInput) {
  Workspace workspace;
  workspace.write(questionnaire("0"));
  workspace.remove("norms.txt");
  workspace.write("kvz.cfg", crlfLines({"0", "0", "items.txt", "instr.txt"}));
  std::string sevens;
  for (int scale = 1; scale <= 16; ++scale) sevens += "   7";
  // With no item every raw score is 0: row 0 of the first block gives every scale 7.
  ProgramRun run(workspace, withoutTerminal(wholeRunInput(0, sevens + "\r\n")));
  EXPECT_EQ(run.wait(), exitedWith(0));
  EXPECT_NE(run.output().find("       " + sevens + std::string(crlf)), std::string::npos)
      << printable(run.output());
}

TEST(Configuration, FileNamesAreTheFirst15CharactersOfTheirLinesBlanksIncluded) {
  Workspace workspace;
  workspace.write("kvz.cfg", crlfLines({"1", "0", "items 123456789ABC", "instr.txt      ", "n"}));
  workspace.write("items 123456789", otazkaItems(1));
  workspace.write("instr.txt      ", "");
  workspace.write("n", "");
  ProgramRun run(workspace, withoutTerminal(wholeRunInput()));
  EXPECT_EQ(run.wait(), exitedWith(0));
  EXPECT_EQ(itemScreensShown(run.output()), 1);
}

// The byte reader over a whole text: five lines cut at 15 characters, empty where the text
// ends early, a Ctrl-Z ending it, LF alone part of a line.
TEST(Configuration, TheByteReaderGivesFiveLinesOfFifteenCharacters) {
  const struct {
    const char* what;
    std::string text;
    ConfigurationLines lines;
  } cases[] = {
      {"whole",
       crlfLines({"210", "5", "polozky.kam", "pokyny.kam", "normy.kam", "more"}),
       {"210", "5", "polozky.kam", "pokyny.kam", "normy.kam"}},
      {"long lines",
       crlfLines({"1234567890123456789", "0", "a"}),
       {"123456789012345", "0", "a", "", ""}},
      {"ctrl-z", "3\r\n1\x1a\r\nitems\r\n", {"3", "1", "", "", ""}},
      {"lf only", "3\n1\nitems\n", {"3\n1\nitems\n", "", "", "", ""}},
      {"empty", "", {"", "", "", "", ""}},
  };
  for (const auto& c : cases) {
    TextReader reader = textReaderOver(c.text);
    const ConfigurationLines lines = configurationLinesOf(reader);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].view(), c.lines[i].view()) << c.what << ", line " << i + 1;
    }
  }
}

}  // namespace
}  // namespace kvztest
