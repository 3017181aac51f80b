/*
 * Spells out screens as byte strings, so that a test can compare them with a run's output exactly.
 * Rows are closed with CR LF by line(); Czech texts written here go through toKamenicky, while
 * item and instruction lines must arrive already converted. itemPhaseOf joins the pieces: it runs
 * keyedInput in a workspace that must already hold the itemQuestionnaire files, then cuts the
 * output after pokynyScreen.
 */
#include "support/screens.h"

#include <gtest/gtest.h>

#include "support/program_run.h"
#include "support/texts.h"

namespace kvztest {

namespace {

constexpr char lowerHalfBlock = '\xDC';
constexpr char upperHalfBlock = '\xDF';

std::string line(std::string_view text) {
  return std::string(text) + std::string(crlf);
}

}  // namespace

std::string bannerBytes() {
  std::string alternating;
  // Even places take the lower half, and 77 is odd, so the row both starts and ends with it.
  for (int i = 0; i < 77; ++i) alternating += i % 2 == 0 ? lowerHalfBlock : upperHalfBlock;
  return line(alternating) + line(std::string(77, lowerHalfBlock) + " ") + line("");
}

std::string readyPrompt() {
  return toKamenicky(" ▀▄  jestli chcete začít, stiskněte ENTER   ");
}

std::string instructionScreen(const std::vector<std::string>& lines) {
  std::string screen;
  // Short instructions are filled up with empty rows and lines past the 18th are left out, so the
  // prompt stays on row 20. It has no CR LF after it.
  for (std::size_t row = 0; row < 18; ++row) screen += line(row < lines.size() ? lines[row] : "");
  return screen + line("") + readyPrompt();
}

std::string itemScreen(int number, const Item& item) {
  std::string screen = std::to_string(number) + ".";
  for (int row = 1; row <= 6; ++row) screen += line(item[row - 1]);
  for (int row = 0; row < 3; ++row) screen += line("");
  for (int row = 7; row <= 12; ++row) screen += line(item[row - 1]);
  return screen;
}

std::string retryLine() {
  return line(toKamenicky(" Znovu! (1, 2, 3)   :"));
}

std::string resultBarLine() {
  return " \xDB" + std::string(3, '\xDE') + std::string(70, '\xB0') + std::string(3, '\xDD') +
         "\xDB ";
}

std::string resultScreen(const std::vector<int>& scores, const std::vector<int>& seconds) {
  // Slots count from 1, and a slot past the end of the values shows 0, so a test may pass short
  // vectors. Seven characters of margin and fields of four put the last digit of slot 1 in column
  // 11, under the A; slots 17 to 28 line up under X to T11 the same way.
  const auto row = [&](const std::vector<int>& values, int first, int last) {
    std::string text;
    for (int slot = first; slot <= last; ++slot) {
      text += normsField(static_cast<std::size_t>(slot - 1) < values.size() ? values[slot - 1] : 0);
    }
    return text;
  };
  return line(resultBarLine()) + line("") +
         line("          A   B   C   E   F   G   H   I   L   M   N   O  Q1  Q2  Q3  Q4") +
         line(std::string(10, ' ') + std::string(61, '\xC4')) +
         line("       " + row(scores, 1, 16)) + line(" sec.  " + row(seconds, 1, 16)) +
         line(std::string(8, ' ') + "\xDE" + std::string(63, '\xB1') + "\xDD") + line("") +
         line("          X  T1  T2  T3  T4  T5  T6  T7  T8  T9 T10 T11") +
         line(std::string(10, ' ') + std::string(45, '\xC4')) +
         line("       " + row(scores, 17, 28)) + line(" sec.  " + row(seconds, 17, 28)) +
         line(resultBarLine()) + line("") +
         line(toKamenicky(" ▀▄  Test skončen, děkuji za spolupráci. Stiskněte ENTER  ")) +
         line(std::string(70, ' ') + "\xD4\xB9 \xF4     ") +
         line(std::string(71, ' ') + "\xCC\xCB\xB9     ");
}

Files itemQuestionnaire(std::string_view itemCount, const std::vector<Item>& items,
                        std::string_view pauseCount) {
  return questionnaire(itemCount, itemFile(items), instructions({"Pokyny"}), "", pauseCount);
}

std::string pokynyScreen() {
  return instructionScreen({"Pokyny"});
}

std::string keyedInput(std::string_view keys, const Respondent& respondent) {
  // The bare CR LF between the registration and the keys is the ENTER for the ready prompt;
  // without it the first key would be read there.
  return registrationInput(respondent) + std::string(crlf) + std::string(keys);
}

std::string afterInstructionScreen(const std::string& output, const std::string& screen) {
  // Looks for the whole screen with its prompt, so one wrong byte in it fails the test here and
  // gives an empty text.
  const std::size_t at = output.find(screen);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no instruction screen in " << printable(output);
    return "";
  }
  return output.substr(at + screen.size());
}

std::string itemPhaseOf(const Workspace& workspace, std::string_view keys) {
  ProgramRun run(workspace, withoutTerminal(keyedInput(keys)));
  // Waits for the run to end before its output is taken. EXPECT lets the output be examined even
  // after another exit status.
  EXPECT_EQ(run.wait(), exitedWith(0));
  return afterInstructionScreen(run.output(), pokynyScreen());
}

}  // namespace kvztest
