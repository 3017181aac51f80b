// The instruction screen, seen from outside: the real program without a terminal, every reply
// from standard input, the exact bytes on standard output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/questionnaire.h"
#include "support/screens.h"
#include "support/texts.h"

namespace kvztest {
namespace {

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
  workspace.write(questionnaire("1", itemFile(items), file));

  std::vector<std::string> shown(lines.begin(), lines.begin() + 18);
  shown[2] = eighty;
  const std::string expected = instructionScreen(shown) + itemScreen(1, items[0]);

  ProgramRun run(workspace,
                 withoutTerminal(registrationInput() + toKamenicky("cokoli, i text") + "\r\n1"));
  EXPECT_EQ(run.wait(), exitedWith(0));
  EXPECT_NE(run.output().find(expected), std::string::npos) << printable(run.output());
  EXPECT_EQ(run.output().find("pokyn 19"), std::string::npos);
}

// The ready prompt reads 15 characters of its line; without a terminal the keys follow that
// line, and the rest of a longer reply is dropped, not taken as keys.
TEST(InstructionScreen, TheRestOfALongReplyIsNoAnswerKey) {
  const std::vector<Item> items = numberedItems(2);
  Workspace workspace;
  workspace.write(itemQuestionnaire("2", items));
  ProgramRun run(workspace,
                 withoutTerminal(registrationInput() + "cokoli, i delsi text x\r\n12\r\n"));
  EXPECT_EQ(run.wait(), exitedWith(0));
  const std::string phase = afterInstructionScreen(run.output(), pokynyScreen());
  EXPECT_TRUE(phase.starts_with(itemScreen(1, items[0]) + itemScreen(2, items[1])))
      << printable(phase);
}

TEST(InstructionScreen, AMissingInstructionFileEndsTheRunWithCode2) {
  Workspace workspace;
  workspace.write(questionnaire("1", itemFile(numberedItems(1)), instructions({"Pokyny"})));
  workspace.remove("instr.txt");
  ProgramRun run(workspace, withoutTerminal(keyedInput("1")));
  EXPECT_EQ(run.wait(), exitedWith(2));
  EXPECT_EQ(run.output().find(readyPrompt()), std::string::npos);
  EXPECT_NE(run.output().find("Runtime error 002 at "), std::string::npos);
}

}  // namespace
}  // namespace kvztest
