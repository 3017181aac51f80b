// What the program shows, spelled out for the tests to expect: the banner, the instruction
// screen, item screens, refusals and the result screen, in the Kamenický bytes of a redirected
// standard output (a terminal shows them as toUtf8 gives them).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/questionnaire.h"

namespace kvztest {

// What clearScreen writes to the terminal: cursor home, erase the screen.
inline constexpr std::string_view clearScreenCodes = "\x1b[H\x1b[2J";

// The three banner lines.
std::string bannerBytes();

// The prompt on row 20 of the instruction screen.
std::string readyPrompt();
// The instruction screen of these lines (Kamenický), up to and with the ready prompt.
std::string instructionScreen(const std::vector<std::string>& lines);
// The screen of item `number`: the number, ".", lines 1 to 6, three empty rows, lines 7 to 12.
std::string itemScreen(int number, const Item& item);
// The line that refuses a wrong key, and the bell that follows it.
std::string retryLine();
inline constexpr std::string_view bellLine = "\a\r\n";

// The line above and below the profile.
std::string resultBarLine();
// The result screen from its bar line to its end, for scales 1 to 28.
std::string resultScreen(const std::vector<int>& scores, const std::vector<int>& seconds);

// A questionnaire of these items with the one-line instruction file "Pokyny" and an empty
// norms file.
Files itemQuestionnaire(std::string_view itemCount, const std::vector<Item>& items,
                        std::string_view pauseCount = "0");
// The instruction screen of itemQuestionnaire.
std::string pokynyScreen();

// The input of a run without a terminal: registration, ENTER at the ready prompt, the keys.
std::string keyedInput(std::string_view keys, const Respondent& respondent = {});
// What a run without a terminal wrote after the instruction screen `screen`; fails the test
// when the screen is not there.
std::string afterInstructionScreen(const std::string& output, const std::string& screen);
// Runs the itemQuestionnaire in `workspace` without a terminal on `keys`, expects a complete
// run and gives what followed the instruction screen.
std::string itemPhaseOf(const Workspace& workspace, std::string_view keys);

}  // namespace kvztest
