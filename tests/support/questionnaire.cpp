/*
 * Builds the bytes of the files a run reads and of the input it gets, and splits up the files it
 * writes. Item records go through itemLines into itemFile, norm scores from normEntry through
 * normsField and normsRows into normsFile, and questionnaire stores the finished texts under the
 * names its kvz.cfg lists. Item texts and instruction lines become Kamenický when they are made,
 * so the joining functions just add CR LF. Nothing here keeps state between calls; the terminal
 * functions act on the caller's ProgramRun and must follow the order of its dialogue.
 */
#include "support/questionnaire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "support/program_run.h"
#include "support/texts.h"

namespace kvztest {

Item item(std::string_view statement, std::string_view scale, std::string_view key) {
  // Indices 1 to 11 stay empty but still make a line each in the item file, so a record takes 14
  // lines there. Scale and key go in without conversion.
  Item record;
  record[0] = toKamenicky(statement);
  record[12] = scale;
  record[13] = key;
  return record;
}

Item numberedItem(int number, std::string_view firstLine, std::string_view scale,
                  std::string_view key) {
  Item record = item(firstLine, scale, key);
  // Counts display lines from 1 while the array counts from 0, so this fills indices 1 to 11 and
  // leaves the first line, scale and key from item() alone.
  for (int line = 2; line <= 12; ++line) {
    record[line - 1] = toKamenicky("řádek " + std::to_string(number) + "." + std::to_string(line));
  }
  return record;
}

std::vector<Item> numberedItems(int count) {
  std::vector<Item> items;
  for (int number = 1; number <= count; ++number) {
    items.push_back(numberedItem(number, "Otázka " + std::to_string(number)));
  }
  return items;
}

std::vector<std::string> itemLines(const std::vector<Item>& items) {
  std::vector<std::string> lines;
  for (const Item& record : items) lines.insert(lines.end(), record.begin(), record.end());
  return lines;
}

std::string itemFile(const std::vector<Item>& items) {
  std::string file;
  for (const std::string& line : itemLines(items)) file += line + std::string(crlf);
  return file;
}

std::int16_t normEntry(int block, int row, int scale) {
  // A block has 27 rows of 16 scales, 432 entries, so no two places share a score: block 1, row 2,
  // scale 3 gives 432 + 32 + 2 = 466. The largest, block 9, row 26, scale 16, is 4319, which still
  // fits four digits and an int16_t.
  return static_cast<std::int16_t>(block * 432 + row * 16 + scale - 1);
}

std::string normsField(int value) {
  const std::string text = std::to_string(value);
  // The size is compared first because 4 - size is unsigned and would wrap for a longer text. Such
  // a text comes back whole and widens its row.
  return text.size() >= 4 ? text : std::string(4 - text.size(), ' ') + text;
}

std::vector<std::string> normsRows(int count) {
  std::vector<std::string> rows;
  for (int line = 0; line < count; ++line) {
    std::string row;
    for (int scale = 1; scale <= 16; ++scale)
      row += normsField(normEntry(line / 27, line % 27, scale));
    rows.push_back(row);
  }
  return rows;
}

std::string normsFile(int rowCount) {
  std::string file;
  for (const std::string& row : normsRows(rowCount)) file += row + std::string(crlf);
  return file;
}

std::string instructions(std::initializer_list<std::string_view> lines) {
  std::string file;
  for (std::string_view line : lines) file += toKamenicky(line) + std::string(crlf);
  return file;
}

Files questionnaire(std::string_view itemCount, std::string items, std::string instructions,
                    std::string norms, std::string_view pauseCount) {
  // The three names inside kvz.cfg must match the names the files are stored under, and the item
  // count comes before the pause count.
  return {{"kvz.cfg", crlfLines({itemCount, pauseCount, "items.txt", "instr.txt", "norms.txt"})},
          {"items.txt", std::move(items)},
          {"instr.txt", std::move(instructions)},
          {"norms.txt", std::move(norms)}};
}

std::string placeholder() {
  return repeated("nazdar", 210);
}

std::string registrationInput(const Respondent& respondent) {
  return toKamenicky(crlfLines({respondent.surname, respondent.firstName, respondent.gender,
                                respondent.age, respondent.biologist, respondent.date}));
}

void registerAtTerminal(ProgramRun& run, const Respondent& respondent) {
  // The pairs refer to the respondent's strings without copying them, which holds because the
  // respondent outlives the array.
  const std::pair<std::string_view, const std::string&> dialogue[] = {
      {"Příjmeni ?", respondent.surname},    {"Jmeno ?", respondent.firstName},
      {"pohlaví", respondent.gender},        {"věk", respondent.age},
      {"jste biolog", respondent.biologist}, {"dnešní datum", respondent.date},
  };
  for (const auto& [question, reply] : dialogue) {
    // A failed ASSERT returns from this function, so no reply is typed to a question that did not
    // appear. Unlike registrationInput, the replies go out without conversion to Kamenický.
    ASSERT_TRUE(run.waitFor(question));
    run.type(reply + "\r");
  }
}

void registerAndStartAtTerminal(ProgramRun& run, const Respondent& respondent) {
  registerAtTerminal(run, respondent);
  // A fatal failure in the call above ends just that call, so it has to be looked for here before
  // going on.
  if (testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(run.waitFor("jestli chcete začít"));
  run.type("\r");
}

std::vector<std::string> splitLines(std::string_view text, std::string_view lineEnd) {
  std::vector<std::string> lines;
  // "a\r\nb" and "a\r\nb\r\n" both give a and b, and an empty text gives no lines. An empty
  // lineEnd would be found at 0 without shortening the text, and the loop would not end.
  while (!text.empty()) {
    const std::size_t end = text.find(lineEnd);
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + lineEnd.size());
  }
  return lines;
}

std::vector<std::string> resultFields(std::string_view line) {
  constexpr std::string_view end = ", \r\n";
  if (!line.ends_with(end)) {
    ADD_FAILURE() << "a result file's line ends in a comma, a blank and CR LF: " << printable(line);
    return {};
  }
  // Taking off just the CR LF leaves "a, b, ", whose last ", " closes b as a line end would, so no
  // empty field follows. Empty fields further in are kept.
  return splitLines(line.substr(0, line.size() - 2), ", ");
}

std::vector<std::string> firstOf(const std::vector<std::string>& fields, std::size_t count) {
  return {fields.begin(),
          fields.begin() + static_cast<std::ptrdiff_t>(std::min(count, fields.size()))};
}

std::string repeated(std::string_view text, int count) {
  std::string result;
  for (int i = 0; i < count; ++i) result += text;
  return result;
}

std::string journalNameOf(const std::string& answerFile) {
  // Searches from the end, so an earlier ".s%" in the name stays as it is. A name without one
  // comes back unchanged.
  const std::size_t extension = answerFile.rfind(".s%");
  if (extension == std::string::npos) return answerFile;
  return answerFile.substr(0, extension) + ".j%" + answerFile.substr(extension + 3);
}

std::vector<std::string> withJournals(std::vector<std::string> names) {
  // The loop runs over a copy because push_back on names may move its elements and invalidate the
  // iterators.
  const std::vector<std::string> given = names;
  for (const std::string& name : given) {
    if (name.find(".s%") != std::string::npos) names.push_back(journalNameOf(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace kvztest
