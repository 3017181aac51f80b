// The one builder of questionnaire fixtures: items, norms, kvz.cfg and the files it names, the
// placeholder, the registration dialogue, and the splitters that take result files apart.
//
//   Workspace workspace;
//   workspace.write(questionnaire("3", itemFile(numberedItems(3)), instructions("Pokyny")));
//   ProgramRun run(workspace, withoutTerminal(registrationInput() + "\r\n" + "123"));
//   const std::vector<std::string> marks = resultFields(workspace.read("NovJan.s%1"));
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/workspace.h"

namespace kvztest {

class ProgramRun;

// ----- Items

// One item record as the item file holds it, in Kamenický: display lines 1 to 12 (indices 0
// to 11), the scale line (12) and the key line (13).
using Item = std::array<std::string, 14>;

// An item whose first display line is `statement` (UTF-8) and whose other display lines are
// empty.
Item item(std::string_view statement, std::string_view scale = "1", std::string_view key = "1");
// Item `number` with a first line `firstLine` (UTF-8) and display lines 2 to 12 that say
// where they stand ("řádek 3.7" is line 7 of item 3), so that a screen shows every line.
Item numberedItem(int number, std::string_view firstLine, std::string_view scale = "5",
                  std::string_view key = "1");
// Items 1 to `count`, each "Otázka N" on scale 5 with key 1.
std::vector<Item> numberedItems(int count);
// The lines of the records one after another.
std::vector<std::string> itemLines(const std::vector<Item>& items);
// The item file of the records.
std::string itemFile(const std::vector<Item>& items);

// ----- Norms

inline constexpr int normsRowCount = 270;

// A norm score that tells where it stands: block 0-9, row (raw score) 0-26 and scale 1-16.
// Within a scale the scores rise with the raw score.
std::int16_t normEntry(int block, int row, int scale);
// A number right-aligned in a field of four, as the norms file holds it.
std::string normsField(int value);
// Rows 1 to `count` of a norms file of normEntry scores.
std::vector<std::string> normsRows(int count = normsRowCount);
std::string normsFile(int rowCount = normsRowCount);

// ----- kvz.cfg and the files it names

// The instruction file of the given lines (UTF-8).
std::string instructions(std::initializer_list<std::string_view> lines);

// kvz.cfg with the item count, the pause count and the names items.txt, instr.txt and
// norms.txt, and those three files with these bytes.
Files questionnaire(std::string_view itemCount, std::string items = "",
                    std::string instructions = "", std::string norms = "",
                    std::string_view pauseCount = "0");

// ----- Registration

// What the name probe leaves in the answer file's name until the run writes its answers.
std::string placeholder();

// The run journal beside an answer file: "AbcFgh.j%1" for "AbcFgh.s%1".
std::string journalNameOf(const std::string& answerFile);
// The names with the journal of each answer file among them added, sorted as a folder lists.
std::vector<std::string> withJournals(std::vector<std::string> names);

// The replies to the six registration questions (UTF-8; typed in Kamenický without a terminal).
struct Respondent {
  std::string surname = "Novák";
  std::string firstName = "Jan";
  std::string gender = "1";
  std::string age = "30";
  std::string biologist = "2";
  std::string date = "1.1.2000";
};

// The replies as the lines of a standard input without a terminal (Kamenický, CR LF).
std::string registrationInput(const Respondent& respondent = {});
// On a terminal: waits for each registration question and types its reply and ENTER.
void registerAtTerminal(ProgramRun& run, const Respondent& respondent = {});
// registerAtTerminal, then ENTER at the ready prompt of the instruction screen.
void registerAndStartAtTerminal(ProgramRun& run, const Respondent& respondent = {});

// ----- Taking texts apart

// The lines of a text whose lines end with `lineEnd` (a last line without one counts too).
std::vector<std::string> splitLines(std::string_view text, std::string_view lineEnd = "\r\n");
// The fields of a one-line result file ("a, b, c, \r\n"), without the empty field at its end;
// a line of another form fails the test.
std::vector<std::string> resultFields(std::string_view line);
// The first `count` elements.
std::vector<std::string> firstOf(const std::vector<std::string>& fields, std::size_t count);

std::string repeated(std::string_view text, int count);

}  // namespace kvztest
