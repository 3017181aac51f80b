// readStudy with a sink: a folder of many runs handed over a batch at a time, every run once;
// and readStudyAhead, which reads in a thread of its own, hands the same batches over in the
// same order, and stops reading when the sink fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include <stdexcept>
#include <vector>

#include "study/study.h"
#include "study/study_ahead.h"
#include "support/questionnaire.h"
#include "support/study_folder.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

constexpr int copies = 2 * static_cast<int>(studyBatchRuns) + 7;

// A folder of copies + 1 runs, placeholders among them.
void writeManyRuns(Workspace& folder) {
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, {"Novák", "Jan", "1", "30", "2", "1.1.2000"}, studyAnswers(36));
  // The run's files under more stems than two batches hold, and placeholders among them.
  for (int copy = 0; copy < copies; ++copy) {
    const std::string stem = "NovJan" + std::to_string(copy);
    for (const std::string extension : {".s%", ".v%", ".h%", ".c%"}) {
      folder.write(stem + extension + "1", folder.read("NovJan" + extension + "1"));
    }
    if (copy % 50 == 0) folder.write("MalIda" + std::to_string(copy) + ".s%2", placeholder());
  }
}

TEST(StudyBatches, HandEveryRunOverOnceAndHoldNoMoreThanABatch) {
  Workspace folder;
  writeManyRuns(folder);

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

// The runs of each batch, by name, in the order handed over.
using BatchNames = std::vector<std::vector<std::string>>;

BatchNames namesOf(const std::function<void(const StudySink&)>& read) {
  BatchNames names;
  read([&](Study& batch) {
    names.emplace_back();
    for (const StudyRun& run : batch.runs) names.back().push_back(run.run);
    for (const UnfinishedRun& run : batch.unfinished) names.back().push_back(run.run);
  });
  return names;
}

TEST(StudyBatches, ReadAheadHandsOverTheSameBatchesInOrderOnTheCallersThread) {
  Workspace folder;
  writeManyRuns(folder);
  const BatchNames inTurn =
      namesOf([&](const StudySink& sink) { readStudy({folder.path()}, nullptr, sink); });
  const std::thread::id caller = std::this_thread::get_id();
  std::size_t lastDone = 0;
  const BatchNames ahead = namesOf([&](const StudySink& sink) {
    readStudyAhead(
        {folder.path()},
        [&](std::size_t done, std::size_t) {
          EXPECT_EQ(std::this_thread::get_id(), caller);
          EXPECT_GE(done, lastDone);
          lastDone = done;
        },
        [&](Study& batch) {
          EXPECT_EQ(std::this_thread::get_id(), caller);
          sink(batch);
        });
  });
  EXPECT_EQ(ahead, inTurn);
  EXPECT_GT(lastDone, static_cast<std::size_t>(copies));
}

TEST(StudyBatches, ReadAheadStopsReadingWhenTheSinkFails) {
  Workspace folder;
  writeManyRuns(folder);
  const std::filesystem::path before = std::filesystem::current_path();
  int batches = 0;
  EXPECT_THROW(readStudyAhead({folder.path()}, nullptr,
                              [&](Study&) {
                                ++batches;
                                throw std::runtime_error("the output cannot be written");
                              }),
               std::runtime_error);
  EXPECT_EQ(batches, 1);
  // The reading has ended, back in the caller's working folder.
  EXPECT_EQ(std::filesystem::current_path(), before);
}

}  // namespace
}  // namespace kvztest
