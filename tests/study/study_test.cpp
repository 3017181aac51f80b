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
