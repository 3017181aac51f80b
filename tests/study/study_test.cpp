// readStudy on folders where the real kvz ran: how each unfinished run stands, and faults
// named with their file.
#include "study/study.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/program_run.h"
#include "support/questionnaire.h"
#include "support/screens.h"
#include "support/study_folder.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

struct StandingCase {
  const char* name;
  std::function<void(ProgramRun&)> stop;  // at item 3; nothing to leave it going
  std::string ended;
};

void PrintTo(const StandingCase& c, std::ostream* os) {
  *os << c.name;
}

class UnfinishedRuns : public testing::TestWithParam<StandingCase> {};

// A run stopped at item 3 of 36 at a terminal, or still going there.
TEST_P(UnfinishedRuns, StandAsTheirJournalsSay) {
  const StandingCase& c = GetParam();
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  ProgramRun run(folder, inTerminal());
  registerAndStartAtTerminal(run);
  ASSERT_TRUE(run.waitFor("otázka 1"));
  run.type("12");
  ASSERT_TRUE(run.waitFor("otázka 3"));
  ASSERT_TRUE(run.waitUntilBlocked());
  if (c.stop) {
    c.stop(run);
    run.wait();
  }

  const Study study = readStudy({folder.path()});
  EXPECT_TRUE(study.runs.empty());
  EXPECT_EQ(study.unreadableRuns, 0);
  ASSERT_EQ(study.unfinished.size(), 1u);
  const UnfinishedRun& unfinished = study.unfinished.front();
  EXPECT_EQ(unfinished.folder, std::filesystem::canonical(folder.path()).string());
  EXPECT_EQ(unfinished.run, "NovJan.s%1");
  EXPECT_EQ(unfinished.name, "Novák Jan");
  EXPECT_EQ(unfinished.itemsAnswered, 2);
  EXPECT_EQ(unfinished.items, 36);
  EXPECT_EQ(unfinished.ended, c.ended);
  EXPECT_FALSE(unfinished.lastEvent.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Study, UnfinishedRuns,
    testing::Values(
        StandingCase{"BreakKey", [](ProgramRun& run) { run.type("\x1C"); }, "broken-off"},
        StandingCase{"Killed", [](ProgramRun& run) { run.sendSignal(SIGKILL); }, "crashed"},
        StandingCase{"Going", nullptr, "running"}),
    [](const testing::TestParamInfo<StandingCase>& info) { return std::string(info.param.name); });

// Every name kvz gives a run's files is read as the run's: the code that empty names leave
// empty (".s%2"), and a code of 28 characters, whose names are cut in their extension.
TEST(Study, ReadsTheRunsOfEveryNameKvzGives) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, {"", "", "2", "30", "2", "1.1.2000"}, studyAnswers(36));
  makeRun(folder, {}, studyAnswers(36));
  const std::string stem = "NovJan" + std::string(22, 'x');
  for (const char* letter : {"s", "v", "h", "c", "j"}) {
    std::filesystem::rename(folder.pathOf("NovJan." + std::string(letter) + "%1"),
                            folder.pathOf(stem + "." + letter));
  }
  const Study study = readStudy({folder.path()});
  EXPECT_EQ(study.unreadableRuns, 0);
  EXPECT_TRUE(study.unfinished.empty());
  ASSERT_EQ(study.runs.size(), 2u);
  EXPECT_EQ(study.runs[0].run, ".s%2");
  EXPECT_EQ(study.runs[1].run, stem + ".s");
  for (const StudyRun& run : study.runs) {
    EXPECT_TRUE(run.hasJournal) << run.run;
    EXPECT_EQ(run.recomputedMismatch, false) << run.run;
  }
  for (const auto& issue : study.issues) ADD_FAILURE() << issue.file << ": " << issue.message;
}

// The journal of a complete run whose answer file went is a fault of the journal; a journal
// that never got past its start is unfinished.
TEST(Study, NamesTheJournalOfARunWithoutItsAnswerFile) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, {}, studyAnswers(36));
  folder.remove("NovJan.s%1");
  const Study study = readStudy({folder.path()});
  EXPECT_TRUE(study.runs.empty());
  EXPECT_EQ(study.unreadableRuns, 1);
  ASSERT_EQ(study.issues.size(), 1u);
  EXPECT_EQ(study.issues[0].file,
            std::filesystem::canonical(folder.path()).string() + "/NovJan.j%1");
  EXPECT_TRUE(study.issues[0].error);
  EXPECT_NE(study.issues[0].message.find("NovJan.s%1 is missing"), std::string::npos);
}

}  // namespace
}  // namespace kvztest

namespace kvztest {
namespace {

// What a run was made with: kvz's version and the questionnaire files from the journal's start
// line (from kvz.cfg without a journal, and no version then), and the range of the norm scores
// in the run's block of the norms file.
TEST(Study, TellsTheVersionFilesAndNormsRangeOfARun) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, {"Novák", "Jan", "1", "30", "2", "1.1.2000"}, studyAnswers(36));
  makeRun(folder, {"Malá", "Ida", "2", "17", "2", "1.1.2000"}, studyAnswers(36));
  folder.remove("MalIda.j%2");
  // The folder's kvz.cfg names other files now: the journal keeps what the run was given.
  folder.write("kvz.cfg", "36\r\n0\r\nitems.txt\r\ninstr.txt\r\nnorms.txt\r\n");
  const Study study = readStudy({folder.path()});
  ASSERT_EQ(study.runs.size(), 2u);
  for (const StudyRun& run : study.runs) {
    SCOPED_TRACE(run.run);
    EXPECT_EQ(run.itemFile, "items.txt");
    EXPECT_EQ(run.instructionFile, "instr.txt");
    EXPECT_EQ(run.normsFile, "norms.txt");
    // Women up to 19 are the file's first block, men aged 25-33 its eighth.
    const int block = run.hasJournal ? 7 : 0;
    EXPECT_EQ(run.normsLowest, normEntry(block, 0, 1));
    EXPECT_EQ(run.normsHighest, normEntry(block, 26, 16));
  }
  EXPECT_EQ(study.runs[0].run, "MalIda.s%2");
  EXPECT_EQ(study.runs[0].version, "");
  EXPECT_EQ(study.runs[1].version, KVZ_VERSION);

  // Without the norms file there is no range to tell.
  folder.remove("norms.txt");
  const Study withoutNorms = readStudy({folder.path()});
  ASSERT_EQ(withoutNorms.runs.size(), 2u);
  EXPECT_FALSE(withoutNorms.runs[0].normsLowest);
  EXPECT_FALSE(withoutNorms.runs[1].normsHighest);
}

}  // namespace
}  // namespace kvztest
