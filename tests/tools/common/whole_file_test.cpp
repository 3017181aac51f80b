// Files read whole by the tools, and why one could not be: real files, a folder, a file that
// opens but cannot be read, and a journal whose writer holds its lock.
#include "tools/common/whole_file.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "support/questionnaire.h"
#include "support/workspace.h"

namespace {

using kvztest::Workspace;

TEST(WholeFile, ReadsAFileWholeOrSaysWhyNot) {
  Workspace folder;
  folder.write("big.txt", kvztest::repeated("x", 100000));
  folder.write("empty.txt", "");
  folder.makeDirectory("folder");
  const struct {
    std::string path;
    bool read;
    int error;
    bool opened;
    std::string text;  // the fault in words
  } cases[] = {
      {folder.pathOf("big.txt"), true, 0, false, ""},
      {folder.pathOf("empty.txt"), true, 0, false, ""},
      {folder.pathOf("missing.txt"), false, ENOENT, false,
       "cannot be opened: No such file or directory"},
      {folder.pathOf("folder"), false, EISDIR, false, "is a folder, not a file"},
      {"/proc/self/mem", false, EIO, true, "cannot be read: Input/output error"},
  };
  std::string content = "left from an earlier file";
  for (const auto& c : cases) {
    WholeFileFault fault;
    EXPECT_EQ(readWholeFile(c.path, content, fault), c.read) << c.path;
    if (c.read) {
      EXPECT_EQ(content, folder.read(c.path.substr(folder.path().size() + 1))) << c.path;
      continue;
    }
    EXPECT_EQ(fault.error, c.error) << c.path;
    EXPECT_EQ(fault.opened, c.opened) << c.path;
    EXPECT_EQ(fault.readBefore, 0u) << c.path;
    EXPECT_EQ(content, "") << c.path;  // nothing was read before the fault
    EXPECT_EQ(wholeFileFaultText(fault), c.text) << c.path;
  }
}

TEST(WholeFile, TellsWhetherAnotherHoldsTheLockOfAFileItReads) {
  Workspace folder;
  folder.write("run.j%1", "2026-12-25T10:00:00.000+01:00\t0\tstart\n");
  std::string content;
  bool locked = true;
  WholeFileFault fault;
  ASSERT_TRUE(readWholeLockedFile(folder.pathOf("run.j%1"), content, locked, fault));
  EXPECT_FALSE(locked);
  EXPECT_EQ(content, folder.read("run.j%1"));

  // The run holds its journal's lock while it writes: a lock of another open file.
  const int writer = ::open(folder.pathOf("run.j%1").c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);
  ASSERT_TRUE(readWholeLockedFile(folder.pathOf("run.j%1"), content, locked, fault));
  EXPECT_TRUE(locked);
  EXPECT_EQ(content, folder.read("run.j%1"));
  ::close(writer);
}

}  // namespace
