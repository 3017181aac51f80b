// A journal read line by line from its file gives the records that reading its bytes whole
// gives, wherever the pieces it is read in cut its lines, and a journal larger than the limit
// is refused before a byte of it is read.
#include "tools/common/journal_lines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/workspace.h"

namespace kvztest {
namespace {

const std::string start =
    "2026-12-23T09:15:02.431+01:00\t0\tstart\t3\tkvz 1.0\t/data/lab1\t36\t0\titems.txt\t"
    "instr.txt\tnorms.txt\tabc\t0123456789abcdef0123456789abcdef\n";
const std::string key =
    "2026-12-23T09:15:04.000+01:00\t1569\tkey\t1\t49\taccepted\t33302\t33304\t2\t1569\n";
const std::string refused =
    "2026-12-23T09:15:05.000+01:00\t2569\tkey\t2\t65\trefused\t33304\t33305\t1\t1000\n";
// A reply longer than a piece of the file.
const std::string longReply =
    "2026-12-23T09:15:03.000+01:00\t569\treply\tsurname\t" + std::string(100'000, 'x') + "\t78\n";

struct JournalCase {
  const char* title;
  std::string bytes;
};

TEST(JournalLines, GiveTheRecordsOfTheWholeBytes) {
  std::string many = start;
  for (int i = 0; i < 5000; ++i) many += i % 2 == 0 ? key : refused;
  const std::vector<JournalCase> cases = {
      {"empty", ""},
      {"lines", start + key + refused},
      {"a line cut at the end", start + key + refused.substr(0, 20)},
      {"a line longer than a piece", start + longReply + key},
      {"a bad line, then lines", start + "junk\n" + key + refused.substr(0, 9)},
      {"many lines over many pieces", many},
  };
  for (const JournalCase& c : cases) {
    SCOPED_TRACE(c.title);
    Workspace folder;
    folder.write("R.j%1", c.bytes);
    JournalRecords journal;
    bool locked = true;
    JournalReadFault fault;
    std::string bytes;
    ASSERT_TRUE(readJournalLines(folder.pathOf("R.j%1"), journal, locked, fault, &bytes));
    EXPECT_FALSE(locked);
    EXPECT_EQ(bytes, c.bytes);
    const JournalRecords whole = readJournalRecords(c.bytes);
    EXPECT_EQ(journal.records, whole.records);
    EXPECT_EQ(journal.badLine, whole.badLine);
    EXPECT_EQ(journal.endsInCutLine, whole.endsInCutLine);
  }
}

TEST(JournalLines, RefuseAJournalLargerThanTheLimitUnread) {
  Workspace folder;
  folder.write("R.j%1", start + key);
  JournalRecords journal;
  bool locked = false;
  JournalReadFault fault;
  EXPECT_FALSE(
      readJournalLines(folder.pathOf("R.j%1"), journal, locked, fault, nullptr, start.size()));
  EXPECT_TRUE(fault.tooLarge);
  EXPECT_TRUE(journal.records.empty());
  // At the limit it is read.
  JournalReadFault none;
  EXPECT_TRUE(readJournalLines(folder.pathOf("R.j%1"), journal, locked, none, nullptr,
                               start.size() + key.size()));
  EXPECT_EQ(journal.records.size(), 2u);
}

TEST(JournalLines, NameWhyAJournalCannotBeRead) {
  Workspace folder;
  folder.makeDirectory("R.j%1");
  JournalRecords journal;
  bool locked = false;
  JournalReadFault fault;
  EXPECT_FALSE(readJournalLines(folder.pathOf("R.j%1"), journal, locked, fault));
  EXPECT_EQ(fault.file.error, EISDIR);
  JournalReadFault missing;
  EXPECT_FALSE(readJournalLines(folder.pathOf("S.j%1"), journal, locked, missing));
  EXPECT_EQ(missing.file.error, ENOENT);
  EXPECT_FALSE(missing.file.opened);
}

}  // namespace
}  // namespace kvztest
