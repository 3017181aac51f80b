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
  // In stretches, read from their places in any order: each part begins one, and together
  // they give every row once, the dropped column left out.
  const std::vector<SpooledTable::Stretch>& stretches = spooled.stretches();
  ASSERT_EQ(stretches.size(), 3u);
  for (std::size_t s = stretches.size(); s-- > 0;) {
    SCOPED_TRACE(s);
    EXPECT_EQ(stretches[s].firstRow, 2 * s);
    std::string values;
    std::vector<std::uint32_t> ends;
    ASSERT_EQ(spooled.valuesOf(stretches[s], values, ends), 0);
    ASSERT_EQ(ends.size(), 2 * stretches[s].rows);
    for (std::size_t r = 0; r < stretches[s].rows; ++r) {
      const Row& expected = rows[stretches[s].firstRow + r];
      const std::size_t begin = r == 0 ? 0 : ends[2 * r - 1];
      EXPECT_EQ(values.substr(begin, ends[2 * r] - begin), expected[0]);
      EXPECT_EQ(values.substr(ends[2 * r], ends[2 * r + 1] - ends[2 * r]), expected[2]);
    }
  }
  EXPECT_EQ(spooled.fault(), "");
}

TEST(SpooledTable, EndsAStretchOnceItsValuesReachAMebibyte) {
  Workspace folder;
  SpooledTable spooled(tableWith("t", "", {{"text", "", ColumnType::text, "", {}, "", ""}}),
                       folder.path());
  TableRows batch(1);
  // 20,000 bytes and 30 for the cell each: the 53rd row takes a stretch past 1 MiB.
  for (int r = 0; r < 100; ++r) batch.addRow({std::string(20000, static_cast<char>('a' + r % 26))});
  batch.addRow({""});  // an empty value weighs nothing
  spooled.add(batch);
  spooled.rewind();
  const std::vector<SpooledTable::Stretch>& stretches = spooled.stretches();
  ASSERT_EQ(stretches.size(), 2u);
  EXPECT_EQ(stretches[0].rows, 53u);
  EXPECT_EQ(stretches[1].firstRow, 53u);
  EXPECT_EQ(stretches[1].rows, 48u);
  std::string values;
  std::vector<std::uint32_t> ends;
  ASSERT_EQ(spooled.valuesOf(stretches[1], values, ends), 0);
  ASSERT_EQ(ends.size(), 48u);
  EXPECT_EQ(values.substr(0, 20000), std::string(20000, static_cast<char>('a' + 53 % 26)));
  EXPECT_EQ(ends[46], ends[47]);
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
