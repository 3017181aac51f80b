// Whole runs of the real program with the sync failure shim preloaded: the folder is synced
// after the placeholder and the journal are created and after each result file is renamed
// into place; a sync that the file system does not support is skipped, any other failure ends
// the run.
#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/questionnaire.h"
#include "support/screens.h"
#include "support/texts.h"

namespace kvztest {
namespace {

const std::vector<std::string> resultFileNames = {"NovJan.s%1", "NovJan.v%1", "NovJan.h%1",
                                                  "NovJan.c%1"};  // in the order of writing

Files questionnaireFiles() {
  return questionnaire("3", itemFile(numberedItems(3)), instructions({"Pokyny"}), normsFile());
}

// Novák Jan answers the three items and presses ENTER at the result screen, on a clock that
// stands still, with the shim preloaded and its log in `logFolder`.
RunOptions shimRun(const Workspace& logFolder, std::vector<std::string> environment = {}) {
  RunOptions options = withoutTerminal(keyedInput("123") + "\r\n");
  options.fakeClock = "2026-01-05 10:00:00";
  options.preload = {KVZ_SYNC_FAILURE_SHIM};
  options.environment = std::move(environment);
  options.environment.push_back("KVZ_TEST_SYNC_LOG=" + logFolder.pathOf("syncs"));
  return options;
}

const std::string journalName = "NovJan.j%1";

// Every file of the folder that the questionnaire did not bring. The journal, whose lines hold
// the folder and the times, is only marked as there.
Files writtenIn(const Workspace& workspace) {
  const Files given = questionnaireFiles();
  Files files;
  for (const std::string& name : workspace.files()) {
    if (!given.contains(name)) files[name] = name == journalName ? "" : workspace.read(name);
  }
  return files;
}

TEST(FolderSync, FollowsThePlaceholderAndEachRenameIntoPlace) {
  Workspace workspace;
  workspace.write(questionnaireFiles());
  Workspace logFolder;
  ProgramRun run(workspace, shimRun(logFolder));
  ASSERT_EQ(run.wait(), exitedWith(0)) << printable(run.output());

  // Each result file is synced, then renamed; no folder sync sees a temporary name.
  const std::string given = " instr.txt items.txt kvz.cfg norms.txt";
  EXPECT_EQ(splitLines(logFolder.read("syncs"), "\n"),
            (std::vector<std::string>{
                "folder: NovJan.s%1" + given,             // the placeholder
                "folder: NovJan.j%1 NovJan.s%1" + given,  // the journal
                "file",
                "folder: NovJan.j%1 NovJan.s%1" + given,  // the answers in its place
                "file",
                "folder: NovJan.j%1 NovJan.s%1 NovJan.v%1" + given,
                "file",
                "folder: NovJan.h%1 NovJan.j%1 NovJan.s%1 NovJan.v%1" + given,
                "file",
                "folder: NovJan.c%1 NovJan.h%1 NovJan.j%1 NovJan.s%1 NovJan.v%1" + given,
            }));
}

// The shim's variables: syncs of that kind fail with `error`, only the `at`-th when it is not 0.
std::vector<std::string> syncsFail(const std::string& kind, int error, int at) {
  std::vector<std::string> variables = {"KVZ_TEST_" + kind +
                                        "_SYNC_ERRNO=" + std::to_string(error)};
  if (at != 0) variables.push_back("KVZ_TEST_SYNC_FAILS_AT=" + std::to_string(at));
  return variables;
}
std::vector<std::string> folderSyncsFail(int error, int at = 0) {
  return syncsFail("FOLDER", error, at);
}
std::vector<std::string> fileSyncsFail(int error, int at = 0) {
  return syncsFail("FILE", error, at);
}
std::vector<std::string> journalSyncsFail(int error, int at = 0) {
  return syncsFail("DATA", error, at);
}

// The folder after the placeholder and after the journal, then each of the four result files
// and its folder.
constexpr std::size_t syncsOfACompleteRun = 10;

// What the answer file holds when the run ends before its answers are written.
enum class Reserved { answers, empty, placeholder };

struct SyncCase {
  const char* name;
  std::vector<std::string> environment;  // which syncs fail, and how
  int status;
  int resultFilesInPlace;  // of resultFileNames, as a run without failures writes them
  Reserved answerFile = Reserved::answers;  // when no result file is in place
  bool journalLeft = true;                  // the journal stays in the folder
};

const std::vector<SyncCase> syncCases = {
    {"FolderSyncEinvalIsSkipped", folderSyncsFail(EINVAL), 0, 4},
    {"FolderSyncEnotsupIsSkipped", folderSyncsFail(ENOTSUP), 0, 4},
    {"FileSyncEinvalIsSkipped", fileSyncsFail(EINVAL), 0, 4},
    {"FileSyncEnotsupIsSkipped", fileSyncsFail(ENOTSUP), 0, 4},
    {"JournalSyncEinvalIsSkipped", journalSyncsFail(EINVAL), 0, 4},
    {"PlaceholderFolderSyncEioEndsTheRun", folderSyncsFail(EIO, 1), 162, 0, Reserved::empty, false},
    {"JournalFolderSyncEioEndsTheRun", folderSyncsFail(EIO, 2), 162, 0, Reserved::placeholder},
    {"JournalSyncEioEndsTheRunAndLeavesNoJournal", journalSyncsFail(EIO, 1), 162, 0,
     Reserved::placeholder, false},
    {"ItemJournalSyncEioEndsTheRun", journalSyncsFail(EIO, 3), 162, 0, Reserved::placeholder},
    {"AnswerFileFolderSyncEioEndsTheRun", folderSyncsFail(EIO, 3), 162, 1},
    {"RawScoreFileSyncEioEndsTheRun", fileSyncsFail(EIO, 2), 162, 1},
};

void PrintTo(const SyncCase& c, std::ostream* os) {
  *os << c.name;
}

class SyncFailureTest : public testing::TestWithParam<SyncCase> {};

TEST_P(SyncFailureTest, SkipsAnUnsupportedSyncAndEndsTheRunOnAFailedOne) {
  const SyncCase& c = GetParam();
  Workspace reference;
  reference.write(questionnaireFiles());
  Workspace referenceLog;
  ProgramRun plain(reference, shimRun(referenceLog));
  ASSERT_EQ(plain.wait(), exitedWith(0)) << printable(plain.output());

  Workspace workspace;
  workspace.write(questionnaireFiles());
  Workspace logFolder;
  ProgramRun run(workspace, shimRun(logFolder, c.environment));
  ASSERT_EQ(run.wait(), exitedWith(c.status)) << printable(run.output());

  Files expected = writtenIn(reference);
  for (std::size_t i = static_cast<std::size_t>(c.resultFilesInPlace); i < resultFileNames.size();
       ++i) {
    expected.erase(resultFileNames[i]);
  }
  if (c.answerFile == Reserved::empty) expected[resultFileNames[0]] = "";
  if (c.answerFile == Reserved::placeholder) expected[resultFileNames[0]] = placeholder();
  if (!c.journalLeft) expected.erase(journalName);
  if (c.status == 0) {
    // Every sync reached the shim, and none of those it failed ended the run.
    EXPECT_EQ(splitLines(logFolder.read("syncs"), "\n").size(), syncsOfACompleteRun);
  } else {
    const std::regex message("Runtime error " + std::to_string(c.status) +
                             " at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n$");
    EXPECT_TRUE(std::regex_search(run.output(), message)) << printable(run.output());
  }
  // No other file, and no temporary file.
  EXPECT_EQ(writtenIn(workspace), expected);
}

INSTANTIATE_TEST_SUITE_P(Syncs, SyncFailureTest, testing::ValuesIn(syncCases),
                         [](const testing::TestParamInfo<SyncCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kvztest
