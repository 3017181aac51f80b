// A table's rows have the width of its columns: a row of another width cannot be built.
#include "table_rows.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "database_export.h"
#include "export_tables.h"

namespace kvztest {
namespace {

TEST(TableRows, RefuseARowOfAnotherWidthThanTheirTable) {
  const Table table = tableWith("t", "",
                                {{"a", "", ColumnType::text, "", {}, "", ""},
                                 {"b", "", ColumnType::integer, "", {}, "", ""},
                                 {"c", "", ColumnType::flag, "", {}, "", ""}});
  ASSERT_EQ(table.rows.width(), 3u);
  struct Case {
    std::vector<std::string> values;
    bool built;
  };
  for (const Case& row : std::vector<Case>{{{}, false},
                                           {{"x"}, false},
                                           {{"x", "1"}, false},
                                           {{"x", "1", "0"}, true},
                                           {{"x", "1", "0", "y"}, false}}) {
    SCOPED_TRACE(row.values.size());
    TableRows rows = table.rows;
    for (const std::string& value : row.values) rows.add(value);
    if (row.built) {
      rows.endRow();
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_EQ(rows[0][2], "0");
    } else {
      EXPECT_THROW(rows.endRow(), std::logic_error);
      EXPECT_EQ(rows.size(), 0u);
    }
  }
  // Rows of one table go after another's only at the same width.
  TableRows wider(4);
  wider.addRow({"x", "1", "0", "y"});
  TableRows rows = table.rows;
  EXPECT_THROW(rows.addRows(wider), std::logic_error);
  TableRows same(3);
  same.addRow({"x", "1", "0"});
  rows.addRows(same);
  EXPECT_EQ(rows.size(), 1u);
}

// Every table an export writes has rows of its columns' width, also the database's tables,
// whose runs table has columns the CSV's has not.
TEST(TableRows, OfEveryExportTableAreAsWideAsItsColumns) {
  const SecondNorms norms{"normy.txt", std::string(64, '0'), {}};
  for (const ExportOptions& options :
       {ExportOptions{"lab-1", nullptr}, ExportOptions{"lab-1", &norms}}) {
    std::vector<Table> tables = exportTables(Study{}, options);
    for (const Table& table : databaseTables(options)) tables.push_back(table);
    tables.push_back(scoresTable(Study{}, options));
    tables.push_back(keyEventsTable(Study{}, options));
    for (const Table& table : tables) {
      EXPECT_EQ(table.rows.width(), table.columns.size()) << table.name;
    }
  }
}

}  // namespace
}  // namespace kvztest
