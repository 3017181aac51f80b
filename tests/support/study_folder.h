// Study folders for the tests of the study reader and kvz-export: a questionnaire whose items
// go through every scale, runs of the real kvz in it, and the CSV tables read back.
//
//   Workspace workspace;
//   writeStudyQuestionnaire(workspace, 36);
//   makeRun(workspace, {"Novák", "Jan", "1", "30", "2", "1.1.2000"}, studyAnswers(36));
//   const CsvTable runs = readCsv(exported.read("runs.csv"));
//   EXPECT_EQ(runs.rows[0].at("name"), "Novák Jan");
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/questionnaire.h"
#include "support/workspace.h"

namespace kvztest {

// Item i of the study questionnaire: scale 1 to 28 in turn, a key that moves through 1 to 3.
int studyScaleOf(int item);
int studyKeyOf(int item);

// kvz.cfg, 18 instruction lines, `items` items on the scales above and the norms of normsFile.
void writeStudyQuestionnaire(const Workspace& workspace, int items);

// Answers to items 1 to `items` that give every mark: a digit 1 to 3 per item.
std::string studyAnswers(int items);

// A complete run of the real kvz without a terminal on a clock that stands still; fails the
// test unless it ends with status 0.
void makeRun(const Workspace& workspace, const Respondent& respondent, const std::string& keys);

// An RFC 4180 table: the header's names and each row by name.
struct CsvTable {
  std::vector<std::string> columns;
  std::vector<std::map<std::string, std::string>> rows;
};

// Parses a CSV text with a header line; a malformed text fails the test.
CsvTable readCsv(std::string_view text);
// Every LF not after a CR made CR LF: what other programs write as CSV, as readCsv takes it.
std::string withCrLf(const std::string& text);

// The rows whose column `column` holds `value`.
std::vector<std::map<std::string, std::string>> rowsWhere(const CsvTable& table,
                                                          const std::string& column,
                                                          const std::string& value);
// The score columns of a runs.csv row: the raw and norm scores and the scale times.
std::map<std::string, std::string> scoresOf(const std::map<std::string, std::string>& row);

}  // namespace kvztest
