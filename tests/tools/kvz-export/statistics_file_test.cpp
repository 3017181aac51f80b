// The SPSS and Stata writer on small tables, read back by pspp-convert and ReadStat's readstat
// command: a text in an integer column turns the column into strings rather than losing the
// value, and a text longer than Stata's str2045 goes whole into a strL. Skipped where the
// readers are missing.
#include "statistics_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/study_folder.h"
#include "support/tool_run.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

Table smallTable() {
  Table table = tableWith("runs", "zkouška",
                          {{"count", "počet", ColumnType::integer, "", {}, "", ""},
                           {"mark", "známka", ColumnType::integer, "", {}, "", ""},
                           {"note", "poznámka", ColumnType::text, "", {}, "", ""}});
  table.rows.addRow({"12", "2", std::string(3000, 'a') + "ž"});
  table.rows.addRow({"-7", "x5", "krátká, \"s\""});
  return table;
}

struct ReaderCase {
  StatisticsFormat format;
  std::string file, reader;
  std::vector<std::string> arguments;  // the reader's, before the output file
};

TEST(StatisticsFile, KeepsTextsInIntegerColumnsAndLongTextsWhole) {
  const std::vector<ReaderCase> cases = {
      {StatisticsFormat::spss, "t.sav", "pspp-convert", {"t.sav"}},
      {StatisticsFormat::stata, "t.dta", "readstat", {"t.dta"}},
  };
  const Table table = smallTable();
  for (const ReaderCase& c : cases) {
    const std::string reader = programOnPath(c.reader);
    if (reader.empty()) GTEST_SKIP() << c.reader << " is not installed";
    Workspace workspace;
    ASSERT_EQ(writeStatisticsFile(table, workspace.pathOf(c.file), c.format), "");
    EXPECT_EQ(workspace.files(), std::vector<std::string>{c.file}) << "no temporary file left";
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back("read.csv");
    const ToolRun run = runTool(workspace.path(), reader, arguments);
    ASSERT_EQ(run.status, exitedWith(0)) << c.reader << run.standardError;
    const CsvTable read = readCsv(withCrLf(workspace.read("read.csv")));
    ASSERT_EQ(read.rows.size(), 2u) << c.reader;
    EXPECT_EQ(read.columns, (std::vector<std::string>{"count", "mark", "note"}));
    EXPECT_EQ(read.rows[0].at("count"), "12") << c.reader;
    EXPECT_EQ(read.rows[1].at("count"), "-7") << c.reader;
    EXPECT_EQ(read.rows[0].at("mark"), "2") << c.reader;
    EXPECT_EQ(read.rows[1].at("mark"), "x5") << c.reader;
    EXPECT_EQ(read.rows[0].at("note"), table.rows[0][2]) << c.reader;
    EXPECT_EQ(read.rows[1].at("note"), table.rows[1][2]) << c.reader;
  }
}

// Stata's byte holds -127 to 100 (101 to 127 are its missing values): a column whose every
// value lies above 100, as the item count of a 120-item study, is stored wider and read back
// as it is, beside one at the byte's edges.
TEST(StatisticsFile, NumbersAboveAStataByteReadBackInTheDta) {
  const std::string reader = programOnPath("readstat");
  if (reader.empty()) GTEST_SKIP() << "readstat is not installed";
  Table table = tableWith("runs", "zkouška",
                          {{"items", "počet položek", ColumnType::integer, "", {}, "", ""},
                           {"edge", "okraj", ColumnType::integer, "", {}, "", ""}});
  table.rows.addRow({"120", "-127"});
  table.rows.addRow({"101", "100"});
  table.rows.addRow({"127", ""});
  Workspace workspace;
  ASSERT_EQ(writeStatisticsFile(table, workspace.pathOf("t.dta"), StatisticsFormat::stata), "");
  const ToolRun run = runTool(workspace.path(), reader, {"t.dta", "read.csv"});
  ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
  const CsvTable read = readCsv(withCrLf(workspace.read("read.csv")));
  ASSERT_EQ(read.rows.size(), 3u);
  for (std::size_t row = 0; row < 3; ++row) {
    EXPECT_EQ(read.rows[row].at("items"), table.rows[row][0]) << row;
    EXPECT_EQ(read.rows[row].at("edge"), table.rows[row][1]) << row;
  }
}

}  // namespace
}  // namespace kvztest
