// The workbook's zip container read back with unzip, with and without its 64-bit extensions:
// members of no text, of one piece and of several pieces (each deflated on its own) come back
// byte for byte, their checksums hold, and a member after a long one is found where it is.
// Skipped where unzip is missing.
#include "workbook_zip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tool_run.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

// Text that deflate shrinks, but not to nothing: XML-like lines of changing numbers.
std::string textOf(std::size_t length, unsigned seed) {
  std::string text;
  unsigned state = seed;
  while (text.size() < length) {
    state = state * 1103515245u + 12345u;
    text += "<c r=\"A" + std::to_string(state % 100000) + "\"><v>" + std::to_string(state >> 20) +
            "</v></c>\n";
  }
  text.resize(length);
  return text;
}

TEST(WorkbookZip, MembersComeBackWholeFromPiecesDeflatedApart) {
  const std::string unzip = programOnPath("unzip");
  if (unzip.empty()) GTEST_SKIP() << "unzip is not installed";
  struct Member {
    std::string name;
    std::vector<std::size_t> pieces;  // the lengths of the pieces handed over
  };
  const std::size_t piece = std::size_t{1} << 20;  // as large as the workbook's pieces
  const std::vector<Member> members = {
      {"empty.xml", {}},
      {"small.xml", {10}},
      {"xl/several.xml", {piece, piece + 3, 17}},
      {"after.xml", {200}},
  };
  for (const bool zip64 : {false, true}) {
    Workspace workspace;
    const std::string file = workspace.pathOf("book.zip");
    std::vector<std::string> texts;
    WorkbookZip zip(file, file, zip64);
    for (std::size_t m = 0; m < members.size(); ++m) {
      zip.beginMember(members[m].name);
      std::string whole;
      for (std::size_t p = 0; p < members[m].pieces.size(); ++p) {
        const std::string text = textOf(members[m].pieces[p], static_cast<unsigned>(m * 7 + p));
        whole += text;
        zip.add(text);
      }
      zip.endMember();
      texts.push_back(whole);
    }
    ASSERT_EQ(zip.finish(), "") << zip64;

    const ToolRun tested = runTool(workspace.path(), unzip, {"-t", file});
    EXPECT_EQ(tested.status, exitedWith(0)) << zip64 << tested.standardOutput;
    for (std::size_t m = 0; m < members.size(); ++m) {
      const ToolRun run = runTool(workspace.path(), unzip, {"-p", file, members[m].name});
      EXPECT_EQ(run.status, exitedWith(0)) << members[m].name << run.standardError;
      EXPECT_TRUE(run.standardOutput == texts[m])
          << members[m].name << " (zip64 " << zip64 << "): " << run.standardOutput.size()
          << " bytes back of " << texts[m].size();
    }
  }
}

TEST(WorkbookZip, AFileThatCannotBeMadeIsAFaultUnderItsShownName) {
  Workspace workspace;
  const std::string file = workspace.pathOf("no-such-folder/book.zip");
  WorkbookZip zip(file, "book.xlsx", false);
  zip.beginMember("a.xml");
  zip.add("text");
  zip.endMember();
  EXPECT_EQ(zip.finish(), "book.xlsx: cannot be written");
}

}  // namespace
}  // namespace kvztest
