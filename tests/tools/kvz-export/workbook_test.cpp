// The workbook writer on small and long tables, read back with unzip: a table longer than a
// sheet goes on over further sheets, each with the header; a text in an integer column stays a
// text; rows made into XML apart come back in order.
// What no sheet can hold is refused, naming the workbook, and leaves no file. Skipped where
// unzip is missing.
#include "workbook.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/tool_run.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

TEST(Workbook, GoesOnOverFurtherSheetsWithTheHeaderOnEach) {
  const std::string unzip = programOnPath("unzip");
  if (unzip.empty()) GTEST_SKIP() << "unzip is not installed";
  Table table = tableWith("answers", "",
                          {{"item", "položka", ColumnType::integer, "", {}, "", ""},
                           {"note", "poznámka", ColumnType::text, "", {}, "", ""}});
  for (const char* item : {"1", "2", "3", "4", "x5"}) {
    table.rows.addRow({item, std::string("řádek ") + item});
  }
  Table other = tableWith("codebook", "", {table.columns[1]});
  other.rows.addRow({"jediný"});
  Workspace workspace;
  const std::string file = workspace.pathOf("book.xlsx");
  ASSERT_EQ(writeWorkbook({&table, &other}, file, 2), "");
  EXPECT_EQ(workspace.files(), std::vector<std::string>{"book.xlsx"}) << "no temporary file left";

  const auto member = [&](const std::string& name) {
    const ToolRun run = runTool(workspace.path(), unzip, {"-p", file, name});
    EXPECT_EQ(run.status, exitedWith(0)) << name << run.standardError;
    return run.standardOutput;
  };
  const std::string workbook = member("xl/workbook.xml");
  std::vector<std::string> sheets;
  const std::regex sheet(R"x(<sheet name="([^"]*)")x");
  for (auto it = std::sregex_iterator(workbook.begin(), workbook.end(), sheet);
       it != std::sregex_iterator(); ++it) {
    sheets.push_back((*it)[1]);
  }
  EXPECT_EQ(sheets, (std::vector<std::string>{"answers", "answers_2", "answers_3", "codebook"}));
  struct SheetCase {
    int sheet;
    std::vector<std::string> cells;  // in order, as the XML holds them
  };
  const std::vector<SheetCase> cases = {
      {1, {"item", "note", "1", "řádek 1", "2", "řádek 2"}},
      {2, {"item", "note", "3", "řádek 3", "4", "řádek 4"}},
      {3, {"item", "note", "x5", "řádek x5"}},
      {4, {"note", "jediný"}},
  };
  const std::regex cell(
      R"x(<c r="[A-Z]+[0-9]+"[^>]*>(?:<v>([^<]*)</v>|<is><t>([^<]*)</t></is>)</c>)x");
  for (const SheetCase& c : cases) {
    const std::string xml = member("xl/worksheets/sheet" + std::to_string(c.sheet) + ".xml");
    std::vector<std::string> cells;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), cell); it != std::sregex_iterator();
         ++it) {
      cells.push_back((*it)[1].matched ? (*it)[1].str() : (*it)[2].str());
    }
    EXPECT_EQ(cells, c.cells) << "sheet " << c.sheet << "\n" << xml;
    EXPECT_NE(xml.find("state=\"frozen\""), std::string::npos) << c.sheet;
  }
}

// Rows are made into XML a stretch of the spool at a time, on every processor: however the
// stretches fall, each sheet holds its rows in order, numbered from 2, and no row twice.
TEST(Workbook, HoldsEveryRowInItsPlaceWhereItsRowsAreMadeApart) {
  const std::string unzip = programOnPath("unzip");
  if (unzip.empty()) GTEST_SKIP() << "unzip is not installed";
  Table table = tableWith("answers", "", {{"note", "", ColumnType::text, "", {}, "", ""}});
  constexpr int rows = 150000, perSheet = 70000;  // about 28,000 rows a stretch
  for (int r = 0; r < rows; ++r) table.rows.addRow({std::string(1, 'v').append(std::to_string(r))});
  Workspace workspace;
  const std::string file = workspace.pathOf("book.xlsx");
  ASSERT_EQ(writeWorkbook({&table}, file, perSheet), "");
  int next = 0;  // the value the next row holds
  for (int sheet = 1; sheet <= 3; ++sheet) {
    SCOPED_TRACE(sheet);
    const ToolRun run =
        runTool(workspace.path(), unzip,
                {"-p", file, "xl/worksheets/sheet" + std::to_string(sheet) + ".xml"});
    ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
    const std::string& xml = run.standardOutput;
    int number = 2;
    for (std::size_t at = xml.find("<row r=\"2\""); at != std::string::npos;
         at = xml.find("<row r=\"", at + 1), ++number, ++next) {
      const std::string expected = "<row r=\"" + std::to_string(number) + "\"><c r=\"A" +
                                   std::to_string(number) + "\" t=\"inlineStr\"><is><t>v" +
                                   std::to_string(next) + "</t></is></c></row>";
      ASSERT_EQ(xml.compare(at, expected.size(), expected), 0) << xml.substr(at, 100);
    }
    EXPECT_EQ(number - 2, sheet < 3 ? perSheet : rows - 2 * perSheet);
  }
  EXPECT_EQ(next, rows);
}

TEST(Workbook, RefusesWhatNoSheetCanHoldAndLeavesNoFile) {
  const Column note{"note", "poznámka", ColumnType::text, "", {}, "", ""};
  Table tooLong = tableWith("runs", "", {note});
  tooLong.rows.addRow({"ok"});
  tooLong.rows.addRow({std::string(32768, 'x')});
  Table fitting = tableWith("runs", "", {note});
  fitting.rows.addRow({std::string(32767, 'x')});
  Table split = tableWith("answers", "", {note});  // answers, answers_2 at one row a sheet
  split.rows.addRow({"1"});
  split.rows.addRow({"2"});
  Table clashing = tableWith("answers_2", "", {note});
  struct Case {
    std::vector<const Table*> tables;
    std::string fault;  // after the file's name
  };
  for (const Case& c : std::vector<Case>{
           {{&tooLong}, "a value exceeds Excel's limit of 32,767 characters in a cell"},
           {{&fitting, &split}, ""},
           {{&split, &clashing}, "the sheet name answers_2 is already in use"},
       }) {
    Workspace workspace;
    const std::string file = workspace.pathOf("book.xlsx");
    const std::string fault = writeWorkbook(c.tables, file, 1);
    EXPECT_EQ(fault, c.fault.empty() ? "" : file + ": " + c.fault);
    EXPECT_EQ(workspace.files(),
              c.fault.empty() ? std::vector<std::string>{"book.xlsx"} : std::vector<std::string>{})
        << c.fault;
  }
}

}  // namespace
}  // namespace kvztest
