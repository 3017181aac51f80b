// The temporary files that a killed run leaves behind are removed by the next run in the
// folder, but only those of kvz's own name pattern whose writer is gone: a file whose lock
// another process holds stays, as do files of other names, links and a file just made. Seen
// from outside, a run holds the lock of each temporary file until it has renamed it into place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <set>
#include <string>

#include "support/program_run.h"
#include "support/questionnaire.h"
#include "support/screens.h"
#include "support/study_folder.h"
#include "support/texts.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

// An open descriptor holding the flock of a file, as a run writing it does.
struct HeldLock {
  explicit HeldLock(const std::string& path) : descriptor(::open(path.c_str(), O_RDONLY)) {
    EXPECT_GE(descriptor, 0) << path;
    EXPECT_EQ(::flock(descriptor, LOCK_EX | LOCK_NB), 0) << path;
  }
  ~HeldLock() {
    if (descriptor >= 0) ::close(descriptor);
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  int descriptor;
};

TEST(StaleTemporaryFiles, OnlyThoseOfKvzsPatternWhoseLockCanBeTakenAreRemovedAtStart) {
  Workspace folder, elsewhere;
  writeStudyQuestionnaire(folder, 3);
  elsewhere.write("victim", "keep me");
  const struct {
    const char* name;
    bool removed;
  } files[] = {
      {".kvz-4242-0.tmp", true},        // its writer killed in the middle of the write
      {".kvz-4242-17.tmp", true},       // a later write of the same run
      {".kvz-4243-0.tmp", false},       // locked: its writer is still writing
      {".kvz-4244-0.tmp", false},       // empty and just made: its writer may not have locked it
      {".kvz-x-0.tmp", false},          // not the pattern
      {".kvz-4245-0.tmp.keep", false},  // not the pattern
      {"kvz-4246-0.tmp", false},        // not hidden: not the pattern
  };
  for (const auto& file : files) {
    folder.write(file.name, std::string(file.name) == ".kvz-4244-0.tmp" ? "" : "half a file");
  }
  ASSERT_EQ(::symlink(elsewhere.pathOf("victim").c_str(), folder.pathOf(".kvz-4247-0.tmp").c_str()),
            0);
  const HeldLock held(folder.pathOf(".kvz-4243-0.tmp"));

  makeRun(folder, {}, studyAnswers(3));
  for (const auto& file : files) {
    EXPECT_EQ(folder.exists(file.name), !file.removed) << file.name;
  }
  EXPECT_TRUE(folder.exists(".kvz-4247-0.tmp")) << "a link is not followed, nor removed";
  EXPECT_EQ(elsewhere.read("victim"), "keep me");
  EXPECT_TRUE(folder.exists("NovJan.c%1")) << "the run wrote its files";
  std::set<std::string> left = {".kvz-4247-0.tmp"};
  for (const auto& file : files) {
    if (!file.removed) left.insert(file.name);
  }
  for (const std::string& name : folder.files()) {
    if (name.starts_with(".kvz-")) {
      EXPECT_EQ(left.count(name), 1u) << "left behind: " << name;
    }
  }
}

// The rename shim tries each temporary file's lock from an open file of its own just before
// kvz renames it: every one is held, so no run starting meanwhile takes it for a leftover.
TEST(StaleTemporaryFiles, AreLockedByTheirWriterUntilRenamedIntoPlace) {
  Workspace folder, logFolder;
  writeStudyQuestionnaire(folder, 3);
  RunOptions options = withoutTerminal(keyedInput(studyAnswers(3)) + "\r\n");
  options.fakeClock = "2026-01-05 10:00:00";
  options.preload = {KVZ_RENAME_LOCK_SHIM};
  options.environment = {"KVZ_TEST_RENAME_LOG=" + logFolder.pathOf("renames")};
  ProgramRun run(folder, options);
  ASSERT_EQ(run.wait(), exitedWith(0)) << printable(run.output());
  std::set<std::string> renamed;
  for (const std::string& line : splitLines(logFolder.read("renames"), "\n")) {
    if (line.empty()) continue;
    EXPECT_TRUE(line.starts_with("held ")) << line;
    renamed.insert(line.substr(line.find(' ') + 1));
  }
  for (const char* result : {"NovJan.s%1", "NovJan.v%1", "NovJan.h%1", "NovJan.c%1"}) {
    EXPECT_TRUE(renamed.contains(result)) << result << " was not renamed into place";
  }
}

}  // namespace
}  // namespace kvztest
