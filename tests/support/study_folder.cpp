/*
 * Makes study questionnaires, answer keys and finished runs, and reads CSV text back by column
 * name. Scales, keys and answers are computed from the item number alone, so repeated calls give
 * the same bytes. makeRun writes no questionnaire itself: writeStudyQuestionnaire must have filled
 * the workspace first, and the keys must suit its item count. The table from readCsv goes to
 * rowsWhere to pick rows, and scoresOf cuts such a row down to its score columns.
 */
#include "support/study_folder.h"

#include <gtest/gtest.h>

#include "support/program_run.h"
#include "support/screens.h"
#include "support/texts.h"

namespace kvztest {

int studyScaleOf(int item) {
  // Taking 1 off before the remainder keeps the result in 1 to 28: item 28 gives 28 and item 29
  // gives 1 again.
  return (item - 1) % 28 + 1;
}

int studyKeyOf(int item) {
  // The division drops its remainder before % 3 is taken: item 3 gives 15 / 7 = 2 and so key 3,
  // item 5 gives 25 / 7 = 3 and so key 1.
  return (item * 5 / 7) % 3 + 1;
}

void writeStudyQuestionnaire(const Workspace& workspace, int items) {
  std::vector<std::string> instructionLines;
  // Eighteen lines fill the instruction screen without an empty row. They are plain ASCII, so they
  // need no conversion.
  for (int line = 1; line <= 18; ++line)
    instructionLines.push_back("pokyn " + std::to_string(line));
  std::vector<Item> records;
  for (int number = 1; number <= items; ++number) {
    records.push_back(item("otázka " + std::to_string(number), std::to_string(studyScaleOf(number)),
                           std::to_string(studyKeyOf(number))));
  }
  workspace.write(questionnaire(std::to_string(items), itemFile(records),
                                crlfLines(instructionLines), normsFile()));
}

std::string studyAnswers(int items) {
  std::string keys;
  // Adds one digit from 1 to 3 per item: item 4 gives (16 + 1) % 3 + 1 = 3.
  for (int item = 1; item <= items; ++item)
    keys += std::to_string((item * item + item / 4) % 3 + 1);
  return keys;
}

void makeRun(const Workspace& workspace, const Respondent& respondent, const std::string& keys) {
  // The CR LF after the keys is the ENTER that the result screen asks for.
  RunOptions options = withoutTerminal(keyedInput(keys, respondent) + "\r\n");
  // All runs get this same clock setting, so they differ by respondent and keys alone.
  options.fakeClock = "2026-01-05 10:00:00";
  ProgramRun run(workspace, options);
  EXPECT_EQ(run.wait(), exitedWith(0)) << printable(run.output());
}

std::string withCrLf(const std::string& text) {
  std::string lines;
  for (const char c : text) {
    // Looks at the last character already written, so an existing CR LF is not given a second CR,
    // while "\n\n" becomes two CR LF.
    if (c == '\n' && !lines.ends_with('\r')) lines += '\r';
    lines += c;
  }
  return lines;
}

// Walks the text once with two states, inside and outside quotes. Commas and line ends inside
// quotes are data; outside, a comma closes a field and CR LF closes the field and its record.
CsvTable readCsv(std::string_view text) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  bool quoted = false;
  bool fieldStarted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Must be tested before the closing quote: a doubled quote stands for one, so "a""b" in
      // quotes reads as a"b, and the second quote is skipped.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"' && field.empty()) {
      // A quote opens a quoted field just while the field is still empty; further on it is taken
      // as an ordinary character.
      quoted = true;
      fieldStarted = true;
    } else if (c == ',') {
      record.push_back(std::move(field));
      // A moved-from string has no promised content, so it is cleared before the next field.
      field.clear();
      fieldStarted = false;
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      record.push_back(std::move(field));
      field.clear();
      fieldStarted = false;
      records.push_back(std::move(record));
      record.clear();
      ++i;
    } else {
      EXPECT_NE(c, '\n') << "a line feed without CR outside quotes";
      field += c;
    }
  }
  (void)fieldStarted;
  EXPECT_FALSE(quoted) << "an open quote at the end";
  // Text left over after the last CR LF fails the test and does not become a row.
  EXPECT_TRUE(field.empty() && record.empty()) << "the last line has no CR LF";
  CsvTable table;
  if (records.empty()) {
    ADD_FAILURE() << "no header line";
    return table;
  }
  table.columns = records.front();
  for (std::size_t r = 1; r < records.size(); ++r) {
    EXPECT_EQ(records[r].size(), table.columns.size()) << "row " << r;
    std::map<std::string, std::string> row;
    // Stops at the shorter of the two, so a row of the wrong length fails the check above without
    // a read past its end. If a column name occurs twice, the later value stays.
    for (std::size_t c = 0; c < table.columns.size() && c < records[r].size(); ++c) {
      row[table.columns[c]] = records[r][c];
    }
    table.rows.push_back(std::move(row));
  }
  return table;
}

std::vector<std::map<std::string, std::string>> rowsWhere(const CsvTable& table,
                                                          const std::string& column,
                                                          const std::string& value) {
  std::vector<std::map<std::string, std::string>> found;
  for (const auto& row : table.rows) {
    const auto it = row.find(column);
    // A row that lacks the column does not match, even when the value sought is empty.
    if (it != row.end() && it->second == value) found.push_back(row);
  }
  return found;
}

std::map<std::string, std::string> scoresOf(const std::map<std::string, std::string>& row) {
  std::map<std::string, std::string> scores;
  for (const auto& [column, value] : row) {
    if (column.starts_with("raw_") || column.starts_with("norm_") || column.starts_with("sec_")) {
      scores[column] = value;
    }
  }
  return scores;
}

}  // namespace kvztest
