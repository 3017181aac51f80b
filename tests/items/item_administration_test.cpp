// The instruction screen, the item screens and the answer keys, seen from outside: the real
// program in a temporary working directory, without a terminal (every reply and key from
// standard input, the exact bytes on standard output) or on a pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/kvz_run.h"
#include "support/texts.h"

namespace kvztest {
namespace {

// The registration dialogue comes before the instruction screen once it is part of the run.
constexpr bool registrationAsked = true;

// The replies to the registration questions, as typed lines on standard input.
std::string registrationLines() {
  if (!registrationAsked) return "";
  return crlfLines({"Novak", "Jan", "1", "30", "2", "1.1.2000"});
}

// Keys typed before the first key is awaited would be echoed by the terminal.
bool inKeyMode(const termios& modes) {
  return (modes.c_lflag & ICANON) == 0;
}

// On a terminal: waits for each registration question and types its reply.
void registerOnTerminal(ProgramRun& run) {
  if (!registrationAsked) return;
  const std::pair<std::string_view, std::string_view> dialogue[] = {
      {"Příjmeni ?", "Novak"}, {"Jmeno ?", "Jan"},   {"pohlaví", "1"},
      {"věk", "30"},           {"jste biolog", "2"}, {"dnešní datum", "1.1.2000"},
  };
  for (const auto& [question, reply] : dialogue) {
    ASSERT_TRUE(run.waitFor(question));
    run.type(std::string(reply) + "\r");
  }
}

// The result files, where the booked answers become visible, are written at the end of a run.
constexpr bool resultFilesWritten = true;

// The comma-separated values of a one-line result file, without the empty last field.
std::vector<std::string> resultFields(const Workspace& workspace, std::string_view name) {
  std::string line = workspace.read(name);
  std::vector<std::string> fields;
  if (!line.ends_with(", \r\n")) {
    ADD_FAILURE() << name << " does not end in a comma, a blank and CR LF: " << printable(line);
    return fields;
  }
  line.resize(line.size() - 2);
  for (std::size_t start = 0; start < line.size();) {
    const std::size_t comma = line.find(", ", start);
    fields.push_back(line.substr(start, comma - start));
    start = comma + 2;
  }
  return fields;
}

std::vector<std::string> firstFields(const std::vector<std::string>& fields, std::size_t count) {
  return {fields.begin(),
          fields.begin() + static_cast<std::ptrdiff_t>(std::min(count, fields.size()))};
}

// On a terminal: ENTER at the result screen ends the run.
void finishOnTerminal(ProgramRun& run) {
  ASSERT_TRUE(run.waitFor("Test skončen"));
  run.type("\r");
  EXPECT_EQ(run.wait(), exitedWith(0));
}

const std::string readyPrompt = toKamenicky(u8" ▀▄  jestli chcete začít, stiskněte ENTER   ");
const std::string retry = toKamenicky(" Znovu! (1, 2, 3)   :") + std::string(crlf);
const std::string bell = "\a\r\n";

// The instruction file of most tests, and the screen it gives up to the ready prompt.
const std::string instructionFile = crlfLines({"Pokyny"});
std::string instructionScreen() {
  std::string screen = "Pokyny" + std::string(crlf);
  for (int row = 2; row <= 19; ++row) screen += crlf;
  return screen + readyPrompt;
}

// The fourteen lines of one item, in Kamenický.
using Item = std::array<std::string, 14>;

Item makeItem(std::string_view firstLine, std::string_view scale, std::string_view key,
              int number) {
  Item item;
  item[0] = toKamenicky(firstLine);
  for (int line = 2; line <= 12; ++line) {
    item[line - 1] = toKamenicky("řádek " + std::to_string(number) + "." + std::to_string(line));
  }
  item[12] = scale;
  item[13] = key;
  return item;
}

std::string itemFileOf(const std::vector<Item>& items) {
  std::string file;
  for (const Item& item : items) {
    for (const std::string& line : item) file += line + std::string(crlf);
  }
  return file;
}

// The screen of item `number`: the number, ".", lines 1 to 6, three empty rows, lines 7 to 12.
std::string itemScreen(int number, const Item& item) {
  std::string screen = std::to_string(number) + ".";
  for (int line = 1; line <= 6; ++line) screen += item[line - 1] + std::string(crlf);
  for (int row = 0; row < 3; ++row) screen += crlf;
  for (int line = 7; line <= 12; ++line) screen += item[line - 1] + std::string(crlf);
  return screen;
}

void prepare(const Workspace& workspace, std::string_view itemCount, std::string_view items,
             std::string_view instructions = instructionFile, std::string_view pauseCount = "0") {
  workspace.write("kvz.cfg",
                  crlfLines({itemCount, pauseCount, "items.txt", "instr.txt", "norms.txt"}));
  workspace.write("items.txt", items);
  workspace.write("instr.txt", instructions);
  workspace.write("norms.txt", "");
}

// The input of a run without a terminal: registration, ENTER at the ready prompt, the keys.
std::string inputWithKeys(std::string_view keys) {
  return registrationLines() + "\r\n" + std::string(keys);
}

// What a run without a terminal wrote after the ready prompt; fails when the instruction
// screen `screen` is not found.
std::string afterInstructions(const std::string& output, const std::string& screen) {
  const std::size_t at = output.find(screen);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no instruction screen in " << printable(output);
    return "";
  }
  return output.substr(at + screen.size());
}

// Runs without a terminal and gives what followed the instruction screen.
std::string itemPhaseOf(const Workspace& workspace, std::string_view keys) {
  ProgramRun run(workspace, withoutTerminal(inputWithKeys(keys)));
  EXPECT_EQ(run.wait(), exitedWith(0));
  return afterInstructions(run.output(), instructionScreen());
}

std::vector<Item> numberedItems(int count) {
  std::vector<Item> items;
  for (int number = 1; number <= count; ++number) {
    items.push_back(makeItem("Otázka " + std::to_string(number), "5", "1", number));
  }
  return items;
}

TEST(InstructionScreen, ShowsEighteenLinesCutAt80ThenTheReadyPromptAndAnyReplyGoesOn) {
  const std::string eighty(80, 'x');
  std::vector<std::string> lines;
  lines.push_back(toKamenicky("  Milý respondente, čtěte pozorně."));
  lines.push_back(eighty);
  lines.push_back(eighty + "yyyyy");
  for (int line = 4; line <= 20; ++line) lines.push_back("pokyn " + std::to_string(line));
  std::string file;
  for (const std::string& line : lines) file += line + std::string(crlf);
  const std::vector<Item> items = numberedItems(1);
  Workspace workspace;
  prepare(workspace, "1", itemFileOf(items), file);

  std::string expected =
      lines[0] + std::string(crlf) + eighty + std::string(crlf) + eighty + std::string(crlf);
  for (int line = 4; line <= 18; ++line) expected += lines[line - 1] + std::string(crlf);
  expected += std::string(crlf) + readyPrompt + itemScreen(1, items[0]);
  ASSERT_EQ(readyPrompt.size(), 44u);
  ASSERT_EQ(readyPrompt.substr(0, 3), " \xDF\xDC");

  ProgramRun run(workspace,
                 withoutTerminal(registrationLines() + toKamenicky("cokoli, i text") + "\r\n1"));
  EXPECT_EQ(run.wait(), exitedWith(0));
  EXPECT_NE(run.output().find(expected), std::string::npos) << printable(run.output());
  EXPECT_EQ(run.output().find("pokyn 19"), std::string::npos);
}

TEST(ItemScreens, LayoutAndNumbersAreExactWithAndWithoutLeadingBlanksInLineOne) {
  std::vector<Item> items;
  for (int number = 1; number <= 10; ++number) {
    // Odd items begin with blanks, even ones do not.
    const std::string first =
        (number % 2 == 1 ? "   " : "") + std::string("Otázka ") + std::to_string(number);
    items.push_back(makeItem(first, "5", "1", number));
  }
  Workspace workspace;
  prepare(workspace, "10", itemFileOf(items));
  std::string expected;
  for (int number = 1; number <= 10; ++number) expected += itemScreen(number, items[number - 1]);
  const std::string phase = itemPhaseOf(workspace, "1231231231");
  EXPECT_TRUE(phase.starts_with(expected)) << printable(phase);
  // Spelled out: no padding of the number, the blanks of line 1 right after the ".".
  EXPECT_NE(phase.find("\r\n9.   " + toKamenicky("Otázka 9") + "\r\n"), std::string::npos);
  EXPECT_NE(phase.find("\r\n10." + toKamenicky("Otázka 10") + "\r\n"), std::string::npos);
}

TEST(AnswerKeys, EveryKeyButOneTwoOrThreeGetsTheRetryLineAndTheBell) {
  const std::vector<Item> items = numberedItems(3);
  Workspace workspace;
  prepare(workspace, "3", itemFileOf(items));
  std::string retries;
  for (int i = 0; i < 7; ++i) retries += retry + bell;
  const std::string expected = itemScreen(1, items[0]) + retry + bell + retry + bell +
                               itemScreen(2, items[1]) + retries + itemScreen(3, items[2]);
  // Item 1: 4, a, then 3. Item 2: 0, 9, blank, +, -, $ and ENTER, then 2. Item 3: 1.
  const std::string phase = itemPhaseOf(workspace,
                                        "4a3"
                                        "09 +-$\r2"
                                        "1");
  EXPECT_TRUE(phase.starts_with(expected)) << printable(phase);
  EXPECT_FALSE(phase.substr(expected.size()).starts_with(retry)) << printable(phase);
}

TEST(AnswerKeys, AKeyWithoutACharacterIsJudgedAgainByItsCode) {
  // Without a terminal the keys are the bytes of standard input, so a 0 followed by "2" is
  // what readKey gives for a key without a character whose code is "2": the 0 is refused
  // once, the "2" answers. No key of the terminal has a code of "1", "2" or "3".
  const std::vector<Item> items = numberedItems(2);
  Workspace workspace;
  prepare(workspace, "2", itemFileOf(items));
  const std::string expected = itemScreen(1, items[0]) + retry + bell + itemScreen(2, items[1]);
  const std::string phase = itemPhaseOf(workspace, std::string("\0"
                                                               "2"
                                                               "1",
                                                               3));
  EXPECT_TRUE(phase.starts_with(expected)) << printable(phase);
  EXPECT_FALSE(phase.substr(expected.size()).starts_with(retry)) << printable(phase);
}

TEST(AnswerKeys, OnATerminalF2IsRefusedTwiceAndCtrlCOnce) {
  const std::vector<Item> items = numberedItems(2);
  Workspace workspace;
  prepare(workspace, "2", itemFileOf(items));
  ProgramRun run(workspace, inPlainTerminal());
  registerOnTerminal(run);
  ASSERT_TRUE(run.waitFor(toUtf8(readyPrompt)));
  run.type("\r");
  ASSERT_TRUE(run.waitFor(toUtf8(itemScreen(1, items[0]))));
  ASSERT_TRUE(run.waitForTerminalModes(inKeyMode));
  run.type("\x1bOQ");  // F2: 0, then its scan code 60 ("<")
  ASSERT_TRUE(run.waitFor(retry + bell + retry + bell));
  run.type("\x03");  // Ctrl-C while a key is awaited is the character 3
  ASSERT_TRUE(run.waitFor(retry + bell));
  run.type("1");
  // The item is answered: the screen is cleared and the next item shown at once.
  ASSERT_TRUE(run.waitFor(std::string(clearScreenCodes) + toUtf8(itemScreen(2, items[1]))));
  const std::string& screen = run.output();
  const std::string item1 = toUtf8(itemScreen(1, items[0]));
  const std::size_t at = screen.find(item1);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(screen.substr(at + item1.size()), retry + bell + retry + bell + retry + bell +
                                                  std::string(clearScreenCodes) +
                                                  toUtf8(itemScreen(2, items[1])))
      << printable(screen);
  run.type("1");
  finishOnTerminal(run);
}

TEST(AnswerKeys, KeysTypedAheadAnswerTheNextItemAtOnce) {
  const std::vector<Item> items = numberedItems(3);
  Workspace workspace;
  prepare(workspace, "3", itemFileOf(items));
  ProgramRun run(workspace, inPlainTerminal());
  registerOnTerminal(run);
  ASSERT_TRUE(run.waitFor(toUtf8(readyPrompt)));
  run.type("\r");
  ASSERT_TRUE(run.waitFor(toUtf8(itemScreen(1, items[0]))));
  ASSERT_TRUE(run.waitForTerminalModes(inKeyMode));
  run.type("12");  // the 2 is typed before item 2 is on the screen
  ASSERT_TRUE(run.waitFor(std::string(clearScreenCodes) + toUtf8(itemScreen(2, items[1])) +
                          std::string(clearScreenCodes) + toUtf8(itemScreen(3, items[2]))));
  run.type("3");
  finishOnTerminal(run);
}

TEST(AnswerKeys, ThePauseEndsForEveryCountAndKeepsTheKeys) {
  // The pause counts up to the configured count; 32767 is the largest a 16-bit count can be.
  const std::vector<Item> items = numberedItems(2);
  const std::string expected = itemScreen(1, items[0]) + retry + bell + itemScreen(2, items[1]);
  for (const char* pause : {"32767", "-1", "1000"}) {
    SCOPED_TRACE(pause);
    Workspace workspace;
    prepare(workspace, "2", itemFileOf(items), instructionFile, pause);
    const std::string phase = itemPhaseOf(workspace, "412");
    EXPECT_TRUE(phase.starts_with(expected)) << printable(phase);
  }
}

TEST(ItemTurns, TheBellSoundsAfterItem25AndNotAfter24Or26) {
  const std::vector<Item> items = numberedItems(26);
  Workspace workspace;
  prepare(workspace, "26", itemFileOf(items));
  std::string expected;
  for (int number = 1; number <= 26; ++number) {
    expected += itemScreen(number, items[number - 1]);
    if (number == 25) expected += bell;
  }
  const std::string phase = itemPhaseOf(workspace, std::string(26, '1'));
  EXPECT_TRUE(phase.starts_with(expected)) << printable(phase);
  EXPECT_FALSE(phase.substr(expected.size()).starts_with(bell)) << printable(phase);
}

TEST(ItemScoring, TheResultFilesShowTheBookedMarksAndScores) {
  if (!resultFilesWritten) GTEST_SKIP() << "the result files are not written yet";
  struct Booked {
    const char* scale;
    const char* key;
    char answer;
    const char* mark;
  } const booked[] = {
      {"2", "3", '3', "2"},   // scale 2 by the key: 1 point
      {"2", "3", '2', "0"},   // scale 2, not the key: nothing, though the middle answer
      {"5", "1", '2', "1"},   // the middle answer: 1 point
      {"5", "2", '2', "2"},   // the middle answer keyed: 3 points
      {" 7", "1", '3', "0"},  // neither: no mark written, the slot keeps its "0"
      {"7 ", "1", '1', "2"},  // a trailing blank: slot 0
      {"29", "1", '1', "2"},  // beyond the scale slots: slot 0
      {"18", "1", '1', "2"},  // T1: 2 points, counted into X as well
      {"21", "1", '1', "2"},  // T4: 2 points, not counted into X
      {"17", "3", '3', "2"},  // X itself: 2 points, the T total comes on top
      {"5", "", '2', "1"},    // an empty key line: only the middle answer scores
  };
  std::vector<Item> items;
  std::string keys;
  for (const Booked& b : booked) {
    items.push_back(makeItem("Otázka", b.scale, b.key, static_cast<int>(items.size()) + 1));
    keys += b.answer;
  }
  Workspace workspace;
  prepare(workspace, std::to_string(items.size()), itemFileOf(items));
  itemPhaseOf(workspace, keys);

  const std::vector<std::string> answers = resultFields(workspace, "NovJan.s%1");
  ASSERT_EQ(answers.size(), 210u + 6u);
  for (std::size_t i = 0; i < std::size(booked); ++i) EXPECT_EQ(answers[i], booked[i].mark) << i;
  for (std::size_t i = std::size(booked); i < 205; ++i) EXPECT_EQ(answers[i], "0") << i;

  std::vector<std::string> scores(28, "0");
  scores[2 - 1] = "1";
  scores[5 - 1] = "5";
  scores[17 - 1] = "4";
  scores[18 - 1] = "2";
  scores[21 - 1] = "2";
  EXPECT_EQ(firstFields(resultFields(workspace, "NovJan.v%1"), 28), scores);
  // Every answer came at once: each scale time is a few seconds at most.
  for (const std::string& seconds : firstFields(resultFields(workspace, "NovJan.c%1"), 28)) {
    EXPECT_TRUE(seconds == "0" || seconds == "1" || seconds == "2") << seconds;
  }
}

TEST(ItemFile, RecordsAreFoundByCountingLinesAndMissingOnesAreEmpty) {
  // One extra line in record 1 shifts everything after it by one line; the file ends inside
  // item 3. Record 2 is meant for scale 4, key 2; shifted, its display line 12 ("3") becomes
  // the scale line and its scale line ("4") the key.
  std::vector<Item> records = numberedItems(2);
  records[1][11] = "3";
  records[1][12] = "4";
  records[1][13] = "2";
  std::vector<std::string> lines;
  for (const Item& record : records) lines.insert(lines.end(), record.begin(), record.end());
  lines.insert(lines.begin() + 1, "navic");
  std::string file;
  for (const std::string& line : lines) file += line + std::string(crlf);
  Workspace workspace;
  prepare(workspace, "3", file);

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
  if (!resultFilesWritten) return;
  // Item 1: scale line not a number, key 5: answer 1 scores nothing. Item 2: scale 3, key 4:
  // answer 2 is the middle answer. Item 3: empty scale and key lines: slot 0.
  const std::vector<std::string> marks = resultFields(workspace, "NovJan.s%1");
  ASSERT_GE(marks.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(marks.begin(), marks.begin() + 3),
            (std::vector<std::string>{"0", "1", "1"}));
  std::vector<std::string> scores(28, "0");
  scores[3 - 1] = "1";
  EXPECT_EQ(firstFields(resultFields(workspace, "NovJan.v%1"), 28), scores);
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
    prepare(workspace, c.itemCount, itemFileOf(numberedItems(1)));
    if (!c.itemFileExists) std::remove(workspace.pathOf("items.txt").c_str());
    ProgramRun run(workspace, withoutTerminal(inputWithKeys("1")));
    EXPECT_EQ(run.wait(), exitedWith(c.exitCode));
    const std::string phase = afterInstructions(run.output(), instructionScreen());
    EXPECT_FALSE(phase.starts_with("1.")) << printable(phase);
    if (c.exitCode == 2) {
      EXPECT_TRUE(phase.starts_with("Runtime error 002 at ")) << printable(phase);
    }
  }
}

TEST(ItemFile, AMissingInstructionFileEndsTheRunWithCode2) {
  Workspace workspace;
  prepare(workspace, "1", itemFileOf(numberedItems(1)));
  std::remove(workspace.pathOf("instr.txt").c_str());
  ProgramRun run(workspace, withoutTerminal(inputWithKeys("1")));
  EXPECT_EQ(run.wait(), exitedWith(2));
  EXPECT_EQ(run.output().find(readyPrompt), std::string::npos);
  EXPECT_NE(run.output().find("Runtime error 002 at "), std::string::npos);
}

TEST(AnswerKeys, TheQuitKeyDuringAnItemEndsTheRunWith255AndBooksNothing) {
  const std::vector<Item> items = numberedItems(3);
  Workspace workspace;
  prepare(workspace, "3", itemFileOf(items));
  const std::vector<std::string> inputs = workspace.files();
  RunOptions options = inPlainTerminal();
  options.terminalSetup = [](termios& modes) {
    modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);  // unlike the usual defaults
    modes.c_cc[VMIN] = 3;
  };
  ProgramRun run(workspace, options);
  registerOnTerminal(run);
  ASSERT_TRUE(run.waitFor(toUtf8(readyPrompt)));
  run.type("\r");
  ASSERT_TRUE(run.waitFor(toUtf8(itemScreen(1, items[0]))));
  ASSERT_TRUE(run.waitForTerminalModes(inKeyMode));
  run.type("1");
  ASSERT_TRUE(run.waitFor(toUtf8(itemScreen(2, items[1]))));
  run.type("\x1C");
  EXPECT_EQ(run.wait(), exitedWith(255));
  EXPECT_TRUE(run.output().ends_with(toUtf8(itemScreen(2, items[1])) + "^C\r\n"))
      << printable(run.output());
  EXPECT_EQ(run.output().find("Runtime error"), std::string::npos);
  EXPECT_TRUE(sameTerminalModes(run.modesBefore(), run.terminalModes()));
  // No result file: at most the placeholder that registration reserved the name with.
  std::string placeholder;
  for (int i = 0; i < 210; ++i) placeholder += "nazdar";
  for (const std::string& name : workspace.files()) {
    if (std::find(inputs.begin(), inputs.end(), name) != inputs.end()) continue;
    EXPECT_EQ(workspace.read(name), placeholder) << name;
  }
  EXPECT_EQ(workspace.files().size(), inputs.size() + (registrationAsked ? 1 : 0));
}

}  // namespace
}  // namespace kvztest
