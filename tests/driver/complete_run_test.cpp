// Whole runs of the real program, from the banner to the last ENTER, and runs that fail in
// the closing sequence: the four result files byte for byte and the result screen.
//
// The runs go on a fake clock that stands still, so every answer time is 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/questionnaire.h"
#include "support/screens.h"
#include "support/texts.h"

namespace kvztest {
namespace {

// Item i belongs to scale 1 to 28 in turn; keys and answers follow fixed patterns that give
// every mark and a spread of raw scores. Items 207 and 208 are answered 2, so that they write
// marks into the respondent slots 207 and 208.
int scaleOf(int item) {
  return (item - 1) % 28 + 1;
}
int keyOf(int item) {
  return (item * 5 / 7) % 3 + 1;
}
int answerOf(int item) {
  return item == 207 || item == 208 ? 2 : (item * item + item / 4) % 3 + 1;
}

// The fixed moment at which every run of these tests takes place.
constexpr const char* frozenClock = "2026-01-05 10:00:00";

// Items on every scale in turn, 18 instruction lines, and norms unless `withNorms` is false.
void writeQuestionnaire(const Workspace& workspace, int items, bool withNorms = true) {
  std::vector<std::string> instructionLines;
  for (int line = 1; line <= 18; ++line)
    instructionLines.push_back("pokyn " + std::to_string(line));
  std::vector<Item> records;
  for (int number = 1; number <= items; ++number) {
    Item record = item(" otazka " + std::to_string(number), std::to_string(scaleOf(number)),
                       std::to_string(keyOf(number)));
    for (int line = 2; line <= 12; ++line) record[line - 1] = "  " + std::to_string(line) + ")";
    records.push_back(record);
  }
  workspace.write(questionnaire(std::to_string(items), itemFile(records),
                                crlfLines(instructionLines), normsFile()));
  if (!withNorms) workspace.remove("norms.txt");
}

// Abcde Fghij, a man of 31, biologist answer 2, dated 5.4.1995.
Respondent abcde(const std::string& gender = "1") {
  return {"Abcde", "Fghij", gender, "31", "2", "5.4.1995"};
}

// Registration, ENTER at the instruction screen, the answer keys, ENTER at the result screen.
std::string typedInput(int items, const std::string& gender = "1") {
  std::string keys;
  for (int item = 1; item <= items; ++item) keys += std::to_string(answerOf(item));
  return keyedInput(keys, abcde(gender)) + "\r\n";
}

// A run without a terminal on the frozen clock.
RunOptions frozenRun(std::string input) {
  RunOptions options = withoutTerminal(std::move(input));
  options.fakeClock = frozenClock;
  return options;
}

// "d, " for each digit: the marks of a run as the answer file holds them.
std::string marks(const std::string& digits) {
  std::string text;
  for (char digit : digits) text += std::string(1, digit) + ", ";
  return text;
}

std::string values(const std::vector<int>& numbers) {
  std::string text;
  for (int number : numbers) text += std::to_string(number) + ", ";
  return text;
}

// The norm scores of block 7 (men of 25 to 33) for raw scores of scales 1 to 16.
std::vector<int> normsOfBlock7(const std::vector<int>& raw) {
  std::vector<int> converted;
  for (int scale = 1; scale <= 16; ++scale)
    converted.push_back(normEntry(7, raw[scale - 1], scale));
  return converted;
}

std::vector<int> concatenated(std::vector<int> first, const std::vector<int>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// The result screen of a run whose times are all 0, as a redirected output holds it.
std::string resultScreenOf(const std::vector<int>& shownScores) {
  return resultScreen(shownScores, std::vector<int>(28, 0));
}

testing::AssertionResult endsWith(const std::string& text, const std::string& end) {
  if (text.ends_with(end)) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "the output ends\n"
         << printable(text.substr(text.size() - std::min(text.size(), end.size() + 200)))
         << "\ninstead of\n"
         << printable(end);
}

std::regex failureMessage(const std::string& code) {
  return std::regex("Runtime error " + code + " at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n$");
}

// Marks of items 1 to 187 and, for the longer run, of items 188 to 208.
const std::string marks187 =
    "12020220000012020100020011022000220011202100202011200100002221200122000222000222"
    "00021202022000001202010002001102200022001120210020201120010000222120012200022200"
    "022200021202022000001202010";
const std::string marks188To208 = "002001102200022001112";

const std::vector<int> raw187 = {7, 3,  4,  10, 10, 15, 10, 0,  2, 4, 8, 4, 7, 11,
                                 0, 10, 61, 9,  4,  0,  2,  12, 8, 4, 2, 4, 0, 8};
const std::vector<int> raw208 = {9, 3,  4,  10, 12, 17, 10, 0,  3, 5, 9, 7, 7, 11,
                                 0, 10, 67, 9,  4,  0,  2,  14, 8, 4, 3, 5, 0, 10};

std::vector<int> withNorms(const std::vector<int>& raw) {
  return concatenated(normsOfBlock7(raw), std::vector<int>(raw.begin() + 16, raw.end()));
}

TEST(CompleteRun, OneHundredEightySevenItemsLeaveFourFilesAndTheProfile) {
  Workspace workspace;
  writeQuestionnaire(workspace, 187);
  ProgramRun run(workspace, frozenRun(typedInput(187)));
  ASSERT_EQ(run.wait(), exitedWith(0)) << printable(run.output());

  EXPECT_EQ(workspace.read("AbcFgh.s%1"),
            marks(marks187) + repeated("0, ", 18) +
                "Abcde Fghij, 1, 31, 5.4.1995, AbcFgh,  , 2, 2, 1, , 0, \r\n");
  const std::string trailer = "AbcFgh, , 1, 31, 2, 2, 1, , 0, \r\n";
  EXPECT_EQ(workspace.read("AbcFgh.v%1"), values(raw187) + trailer);
  EXPECT_EQ(workspace.read("AbcFgh.h%1"), values(withNorms(raw187)) + trailer);
  EXPECT_EQ(workspace.read("AbcFgh.c%1"), repeated("0, ", 28) + trailer);
  EXPECT_EQ(workspace.files(), withJournals({"AbcFgh.c%1", "AbcFgh.h%1", "AbcFgh.s%1", "AbcFgh.v%1",
                                             "instr.txt", "items.txt", "kvz.cfg", "norms.txt"}));
  EXPECT_TRUE(endsWith(run.output(), resultScreenOf(withNorms(raw187))));
}

TEST(CompleteRun, NoItemsGivesZeroMarksAndTheFirstRowOfTheBlock) {
  Workspace workspace;
  writeQuestionnaire(workspace, 0);
  ProgramRun run(workspace, frozenRun(typedInput(0)));
  ASSERT_EQ(run.wait(), exitedWith(0)) << printable(run.output());

  const std::vector<int> raw(28, 0);
  EXPECT_EQ(workspace.read("AbcFgh.s%1"),
            repeated("0, ", 205) + "Abcde Fghij, 1, 31, 5.4.1995, AbcFgh,  , 2, 2, 1, , 0, \r\n");
  const std::string trailer = "AbcFgh, , 1, 31, 2, 2, 1, , 0, \r\n";
  EXPECT_EQ(workspace.read("AbcFgh.v%1"), values(raw) + trailer);
  EXPECT_EQ(workspace.read("AbcFgh.h%1"), values(withNorms(raw)) + trailer);
  EXPECT_EQ(workspace.read("AbcFgh.c%1"), repeated("0, ", 28) + trailer);
  EXPECT_TRUE(endsWith(run.output(), resultScreenOf(withNorms(raw))));
}

TEST(CompleteRun, TwoHundredEightItemsPutTheirLastMarksWhereGenderAndAgeStand) {
  Workspace workspace;
  writeQuestionnaire(workspace, 208);
  // The gender reply 01 is a man as well; the marks 1 and 2 of items 207 and 208 differ from it.
  ProgramRun run(workspace, frozenRun(typedInput(208, "01")));
  ASSERT_EQ(run.wait(), exitedWith(0)) << printable(run.output());

  EXPECT_EQ(workspace.read("AbcFgh.s%01"),
            marks(marks187 + marks188To208) + "5.4.1995, AbcFgh,  , 2, 2, 1, , 0, \r\n");
  const std::string trailer = "AbcFgh, , 1, 2, 2, 2, 1, , 0, \r\n";
  EXPECT_EQ(workspace.read("AbcFgh.v%01"), values(raw208) + trailer);
  EXPECT_EQ(workspace.read("AbcFgh.h%01"), values(withNorms(raw208)) + trailer);
  EXPECT_EQ(workspace.read("AbcFgh.c%01"), repeated("0, ", 28) + trailer);
}

// The result screen waits for a whole line: the run ends with its ENTER, not at its first
// character.
TEST(CompleteRun, EndsWhenTheLineAtTheResultScreenIsComplete) {
  Workspace workspace;
  writeQuestionnaire(workspace, 0);
  RunOptions options = frozenRun(keyedInput("", abcde()) + "ab");
  options.keepInputOpen = true;
  ProgramRun run(workspace, options);
  ASSERT_TRUE(run.waitFor(toKamenicky("Test skončen")));
  ASSERT_TRUE(run.waitUntilBlocked()) << "the run ended before the line was complete";
  run.type("c\r\n");
  run.closeInput();
  EXPECT_EQ(run.wait(), exitedWith(0));
}

TEST(CompleteRun, OnATerminalTheSameFilesAreWritten) {
  Workspace workspace;
  writeQuestionnaire(workspace, 187);
  RunOptions options = inTerminal();
  options.fakeClock = frozenClock;
  ProgramRun run(workspace, options);
  ASSERT_NO_FATAL_FAILURE(registerAndStartAtTerminal(run, abcde()));
  ASSERT_TRUE(run.waitForTerminalModes(inKeyMode));
  std::string keys;
  for (int item = 1; item <= 187; ++item) keys += std::to_string(answerOf(item));
  run.type(keys);
  ASSERT_TRUE(run.waitFor("Test skončen, děkuji za spolupráci. Stiskněte ENTER"));
  run.type("\r");
  ASSERT_EQ(run.wait(), exitedWith(0));

  const std::string trailer = "AbcFgh, , 1, 31, 2, 2, 1, , 0, \r\n";
  EXPECT_EQ(workspace.read("AbcFgh.s%1"),
            marks(marks187) + repeated("0, ", 18) +
                "Abcde Fghij, 1, 31, 5.4.1995, AbcFgh,  , 2, 2, 1, , 0, \r\n");
  EXPECT_EQ(workspace.read("AbcFgh.h%1"), values(withNorms(raw187)) + trailer);
  EXPECT_EQ(workspace.read("AbcFgh.c%1"), repeated("0, ", 28) + trailer);
}

TEST(ClosingSequenceFailure, ReadOnlyRawScoreFileEndsTheRunWithCode5) {
  Workspace workspace;
  writeQuestionnaire(workspace, 0);
  workspace.write("AbcFgh.v%1", "an earlier run\r\n");
  workspace.makeReadOnly("AbcFgh.v%1");
  ProgramRun run(workspace, frozenRun(typedInput(0)));
  EXPECT_EQ(run.wait(), exitedWith(5));

  EXPECT_TRUE(std::regex_search(run.output(), failureMessage("005"))) << printable(run.output());
  EXPECT_EQ(run.output().find(resultBarLine()),
            std::string::npos);  // the result screen never began
  EXPECT_EQ(workspace.read("AbcFgh.s%1"),
            repeated("0, ", 205) + "Abcde Fghij, 1, 31, 5.4.1995, AbcFgh,  , 2, 2, 1, , 0, \r\n");
  EXPECT_EQ(workspace.read("AbcFgh.v%1"), "an earlier run\r\n");
  // No later file, and no temporary file.
  EXPECT_EQ(workspace.files(), withJournals({"AbcFgh.s%1", "AbcFgh.v%1", "instr.txt", "items.txt",
                                             "kvz.cfg", "norms.txt"}));
}

TEST(ClosingSequenceFailure, MissingNormsFileLeavesOnlyTheBarLineAboveTheMessage) {
  Workspace workspace;
  writeQuestionnaire(workspace, 0, /*withNorms=*/false);
  ProgramRun run(workspace, frozenRun(typedInput(0)));
  EXPECT_EQ(run.wait(), exitedWith(2));

  const std::string& output = run.output();
  const std::string barLine = resultBarLine() + "\r\n";
  const std::size_t bar = output.rfind(barLine);
  ASSERT_NE(bar, std::string::npos) << printable(output);
  EXPECT_TRUE(std::regex_match(output.substr(bar + barLine.size()),
                               std::regex("Runtime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n")))
      << printable(output);
  const std::string trailer = "AbcFgh, , 1, 31, 2, 2, 1, , 0, \r\n";
  EXPECT_EQ(workspace.read("AbcFgh.s%1"),
            repeated("0, ", 205) + "Abcde Fghij, 1, 31, 5.4.1995, AbcFgh,  , 2, 2, 1, , 0, \r\n");
  EXPECT_EQ(workspace.read("AbcFgh.v%1"), repeated("0, ", 28) + trailer);
  EXPECT_EQ(workspace.files(),
            withJournals({"AbcFgh.s%1", "AbcFgh.v%1", "instr.txt", "items.txt", "kvz.cfg"}));
}

}  // namespace
}  // namespace kvztest
