// Rows spooled beside an output come back exactly as they went in, in order and as often as
// they are read, with what the writers need counted over every row and over each part; the
// spool leaves no name in its folder.
#include "spooled_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/workspace.h"

namespace kvztest {
namespace {

Table threeColumns() {
  return tableWith("t", "",
                   {{"text", "", ColumnType::text, "", {}, "", ""},
                    {"number", "", ColumnType::integer, "", {}, "", ""},
                    {"time", "", ColumnType::time, "", {}, "", ""}});
}

using Row = std::vector<std::string>;

TEST(SpooledTable, GivesBackEveryValueAndCountsItsRanges) {
  Workspace folder;
  // Empty values, lengths on both sides of one length byte, and values longer than the
  // pieces the spool is read in.
  const std::vector<Row> rows = {
      {"", "", ""},
      {"žluťoučký", "-12", "2026-12-23T09:15:02.431+01:00"},
      {std::string(127, 'a'), "7", ""},
      {std::string(128, 'b'), "", "2026-12-23T09:15:03.000+01:00"},
      {std::string(3 << 20, 'c'), "40000", ""},
  };
  SpooledTable spooled(threeColumns(), folder.path(), 2);
  ASSERT_EQ(spooled.fault(), "");
  for (std::size_t first = 0; first < rows.size(); first += 3) {
    TableRows batch(3);
    for (std::size_t r = first; r < std::min(rows.size(), first + 3); ++r) {
      for (const std::string& value : rows[r]) batch.add(value);
      batch.endRow();
    }
    spooled.add(batch);
  }
  EXPECT_TRUE(folder.files().empty());  // the spool has no name
  ASSERT_EQ(spooled.size(), rows.size());

  const std::vector<ColumnRange>& all = spooled.ranges();
  EXPECT_EQ(all[0].bytes, std::size_t{3} << 20);
  EXPECT_TRUE(all[1].wholeNumbers);
  EXPECT_EQ(all[1].lowest, -12);
  EXPECT_EQ(all[1].highest, 40000);
  EXPECT_TRUE(all[2].times);
  // Parts of two rows: the second holds rows 2 and 3.
  EXPECT_EQ(spooled.partRanges(0)[0].characters, 9u);  // žluťoučký, in characters
  EXPECT_EQ(spooled.partRanges(0)[0].bytes, 13u);
  EXPECT_EQ(spooled.partRanges(1)[0].bytes, 128u);
  EXPECT_EQ(spooled.partRanges(1)[1].highest, 7);
  EXPECT_EQ(spooled.partRanges(2)[1].lowest, 40000);

  spooled.dropColumns(1, 2);
  ASSERT_EQ(spooled.described().columns.size(), 2u);
  EXPECT_EQ(spooled.described().columns[1].name, "time");
  EXPECT_TRUE(spooled.ranges()[1].times);
  for (int reading = 0; reading < 2; ++reading) {
    SCOPED_TRACE(reading);
    spooled.rewind();
    TableRows row(2);
    for (const Row& expected : rows) {
      ASSERT_TRUE(spooled.next(row));
      EXPECT_EQ(row[0][0], expected[0]);
      EXPECT_EQ(row[0][1], expected[2]);
    }
    EXPECT_FALSE(spooled.next(row));
  }
  EXPECT_EQ(spooled.fault(), "");
}

TEST(SpooledTable, MarksValuesThatAreNoNumberOrNoTime) {
  Workspace folder;
  Table table = threeColumns();
  table.rows.addRow({"x", "12", "2026-12-23T09:15:02.431+01:00"});
  table.rows.addRow({"y", "1.5", "yesterday"});
  const SpooledTable spooled(table, folder.path());
  ASSERT_EQ(spooled.size(), 2u);
  EXPECT_FALSE(spooled.ranges()[1].wholeNumbers);
  EXPECT_FALSE(spooled.ranges()[2].times);
}

}  // namespace
}  // namespace kvztest
