// Files read whole by the tools, and why one could not be: real files, a folder, a file that
// opens but cannot be read, and a journal whose writer holds its lock.
#include "tools/common/whole_file.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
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

// What is no regular file is refused by what it is before a byte is read (a FIFO nobody
// writes to would wait for good, /dev/zero never ends), and a file larger than its bound by
// its size; the journal's reading, which has no bound of its own here, refuses the same kinds.
TEST(WholeFile, RefusesWhatIsNoRegularFileAndWhatIsLargerThanItsBound) {
  Workspace folder;
  ASSERT_EQ(::mkfifo(folder.pathOf("fifo").c_str(), 0644), 0);
  folder.write("bound.txt", std::string(100, 'x'));
  folder.write("above.txt", std::string(101, 'x'));
  const struct {
    std::string path;
    InputRefusal refusal;
    std::string text;
  } cases[] = {
      {folder.pathOf("fifo"), InputRefusal::fifo, "is a FIFO, not a regular file"},
      {"/dev/zero", InputRefusal::device, "is a device, not a regular file"},
      {folder.path(), InputRefusal::folder, "is a folder, not a file"},
      {folder.pathOf("above.txt"), InputRefusal::tooLarge,
       "is too large to be one (101 bytes, more than 100 bytes)"},
  };
  std::string content = "left from an earlier file";
  for (const auto& c : cases) {
    WholeFileFault fault;
    EXPECT_FALSE(readWholeFile(c.path, content, fault, 100)) << c.path;
    EXPECT_EQ(fault.refusal, c.refusal) << c.path;
    EXPECT_FALSE(fault.opened) << c.path;
    EXPECT_EQ(content, "") << c.path;
    EXPECT_EQ(wholeFileFaultText(fault), c.text) << c.path;
    if (c.refusal == InputRefusal::tooLarge) continue;
    bool locked = false;
    EXPECT_FALSE(readWholeLockedFile(c.path, content, locked, fault)) << c.path;
    EXPECT_EQ(fault.refusal, c.refusal) << c.path;
  }
  WholeFileFault fault;
  EXPECT_TRUE(readWholeFile(folder.pathOf("bound.txt"), content, fault, 100));
  EXPECT_EQ(content, std::string(100, 'x'));
  EXPECT_EQ(sizeText(64 * 1024), "64 KiB");
  EXPECT_EQ(sizeText(std::uint64_t{1} << 30), "1024 MiB");
}

}  // namespace
