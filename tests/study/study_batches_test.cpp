// readStudy with a sink: a folder of many runs handed over a batch at a time, every run once.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "study/study.h"
#include "support/questionnaire.h"
#include "support/study_folder.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

TEST(StudyBatches, HandEveryRunOverOnceAndHoldNoMoreThanABatch) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, {"Novák", "Jan", "1", "30", "2", "1.1.2000"}, studyAnswers(36));
  // The run's files under more stems than two batches hold, and placeholders among them.
  constexpr int copies = 2 * static_cast<int>(studyBatchRuns) + 7;
  for (int copy = 0; copy < copies; ++copy) {
    const std::string stem = "NovJan" + std::to_string(copy);
    for (const std::string extension : {".s%", ".v%", ".h%", ".c%"}) {
      folder.write(stem + extension + "1", folder.read("NovJan" + extension + "1"));
    }
    if (copy % 50 == 0) folder.write("MalIda" + std::to_string(copy) + ".s%2", placeholder());
  }

  std::set<std::string> runs, unfinished;
  int batches = 0;
  const Study rest = readStudy({folder.path()}, nullptr, [&](Study& batch) {
    ++batches;
    EXPECT_LE(batch.runs.size() + batch.unfinished.size(), studyBatchRuns);
    for (const StudyRun& run : batch.runs) EXPECT_TRUE(runs.insert(run.run).second) << run.run;
    for (const UnfinishedRun& run : batch.unfinished) unfinished.insert(run.run);
  });
  EXPECT_EQ(runs.size(), static_cast<std::size_t>(copies + 1));
  EXPECT_EQ(unfinished.size(), static_cast<std::size_t>((copies - 1) / 50 + 1));
  EXPECT_GE(batches, 3);
  EXPECT_TRUE(rest.runs.empty());
  EXPECT_TRUE(rest.unfinished.empty());
  EXPECT_EQ(rest.unreadableRuns, 0);
}

}  // namespace
}  // namespace kvztest
