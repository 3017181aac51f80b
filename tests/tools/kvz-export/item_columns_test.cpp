// runs.csv written with every item column loses those beyond the largest item count on its way
// into place: the fields are cut by RFC 4180's quoting, whatever the pieces it is read in.
#include "item_columns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kvztest {
namespace {

std::string cut(std::string_view text, std::size_t first, std::size_t last, std::size_t piece) {
  CsvCutState state;
  std::string kept;
  for (std::size_t at = 0; at < text.size(); at += piece) {
    cutCsvFields(text.substr(at, piece), first, last, state, kept);
  }
  return kept;
}

TEST(ItemColumns, CutTheFieldsOfEveryLineByTheirQuoting) {
  const struct {
    const char* name;
    std::string text;
    std::size_t first, last;
    std::string kept;
  } cases[] = {
      {"Plain", "a,b,c,d\r\n1,2,3,4\r\n", 1, 3, "a,d\r\n1,4\r\n"},
      {"ToTheEnd", "a,b,c\r\n1,2,3\r\n", 2, 3, "a,b\r\n1,2\r\n"},
      {"NothingCut", "a,b\r\n", 1, 1, "a,b\r\n"},
      {"EmptyFields", ",,,\r\n", 1, 2, ",,\r\n"},
      {"QuotedCommaAndLineEnd", "\"x,\r\ny\",b,\"c\"\"d\",e\r\n", 1, 2,
       "\"x,\r\ny\",\"c\"\"d\",e\r\n"},
      {"CutQuotedField", "a,\"b,\"\"\r\n\",c\r\n", 1, 2, "a,c\r\n"},
      {"LoneCrInsideAField", "a,\"b\rc\",d\r\n", 2, 3, "a,\"b\rc\"\r\n"},
  };
  for (const auto& c : cases) {
    for (std::size_t piece = 1; piece <= c.text.size(); ++piece) {
      EXPECT_EQ(cut(c.text, c.first, c.last, piece), c.kept) << c.name << ", pieces of " << piece;
    }
  }
}

TEST(ItemColumns, KeepTheTableUpToTheLargestItemCount) {
  StudyRun known, unknown;
  known.items = 36;
  unknown.marks[40] = "2";  // no item count: the last slot with a mark
  Study study;
  study.runs = {known, unknown};
  EXPECT_EQ(itemColumnsOf(study), 40);
  StudyRun overwritten;
  overwritten.items = 210;
  EXPECT_EQ(itemColumnsOf(overwritten), 205) << "items 206 on have no column of their own";

  std::vector<Table> tables = exportTables(study, ExportOptions{});
  Table& runs = tables[0];
  const std::size_t width = runs.columns.size();
  const std::size_t first = firstItemColumn(runs);
  keepItemColumns(runs, 40);
  ASSERT_EQ(runs.columns.size(), width - 165);
  EXPECT_EQ(runs.columns[first + 39].name, "item_40");
  EXPECT_EQ(runs.rows.width(), runs.columns.size());
  EXPECT_EQ(runs.rows[1][first + 39], "2");
  EXPECT_EQ(runs.columns.back().name, "journal_damaged");
}

}  // namespace
}  // namespace kvztest
