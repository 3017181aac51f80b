// A table spooled on a thread of its own: batches handed over come back in order and whole,
// each handing over gives back empty rows of the table's width, and a spool that cannot be
// made is a fault that the adds go past.
#include "spooling_thread.h"

#include <gtest/gtest.h>

#include <string>

#include "support/workspace.h"

namespace kvztest {
namespace {

Table twoColumns() {
  return tableWith("t", "",
                   {{"text", "", ColumnType::text, "", {}, "", ""},
                    {"number", "", ColumnType::integer, "", {}, "", ""}});
}

TEST(SpoolingThread, SpoolsEveryBatchInTheOrderItCame) {
  Workspace folder;
  SpoolingThread spooling(std::make_unique<SpooledTable>(twoColumns(), folder.path()));
  TableRows rows(2);
  int value = 0;
  for (int batch = 0; batch < 200; ++batch) {
    for (int r = 0; r < batch % 7; ++r, ++value) {
      rows.addRow({"řádek " + std::to_string(value), std::to_string(value)});
    }
    spooling.add(rows);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(rows.width(), 2u);
    EXPECT_EQ(spooling.fault(), "");
  }
  SpooledTable& table = spooling.finish();
  ASSERT_EQ(table.size(), static_cast<std::size_t>(value));
  EXPECT_EQ(table.ranges()[1].highest, value - 1);
  table.rewind();
  TableRows row(2);
  for (int expected = 0; expected < value; ++expected) {
    ASSERT_TRUE(table.next(row));
    EXPECT_EQ(row[0][0], "řádek " + std::to_string(expected));
    EXPECT_EQ(row[0][1], std::to_string(expected));
  }
  EXPECT_FALSE(table.next(row));
}

TEST(SpoolingThread, ASpoolThatCannotBeMadeIsItsFault) {
  Workspace folder;
  const std::string missing = folder.pathOf("missing");
  SpoolingThread spooling(std::make_unique<SpooledTable>(twoColumns(), missing));
  EXPECT_EQ(spooling.fault().rfind(missing + ": ", 0), 0u) << spooling.fault();
  TableRows rows(2);
  for (int batch = 0; batch < 10; ++batch) {
    rows.addRow({"a", "1"});
    spooling.add(rows);
  }
  EXPECT_EQ(spooling.finish().fault().rfind(missing + ": ", 0), 0u);
}

}  // namespace
}  // namespace kvztest
