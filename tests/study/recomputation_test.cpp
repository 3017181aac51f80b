// The scores made again from answers: every answer's mark leads back to an answer that kvz
// books with the same mark and points, and a real run's journal gives its result files.
#include "study/recomputation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record/journal_reading.h"
#include "support/questionnaire.h"
#include "support/study_folder.h"
#include "support/workspace.h"

namespace {

using kvztest::resultFields;

// The round trip goes from an answer to its mark, back to an answer through answerForMark, and
// through recomputeScores a second time. Mark and raw scores are compared, not the answer itself,
// so answerForMark may return another answer than the one given as long as it is booked the same.
TEST(Recomputation, EveryMarkLeadsBackToAnAnswerWithItsPoints) {
  for (const int scale : {1, 2, 5, 17, 0}) {
    for (int key = 1; key <= 3; ++key) {
      for (int answer = 1; answer <= 3; ++answer) {
        const std::string where = "scale " + std::to_string(scale) + ", key " +
                                  std::to_string(key) + ", answer " + std::to_string(answer);
        const ReplayedItem given{std::to_string(scale), std::to_string(key), answer, 0};
        const RecomputedScores scores = recomputeScores({given}, nullptr);
        const auto back = answerForMark(scores.marks[1], scale, key);
        // Ends the test before *back is read from an empty result.
        ASSERT_TRUE(back) << where;
        const RecomputedScores again =
            recomputeScores({{given.scaleLine, given.keyLine, *back, 0}}, nullptr);
        EXPECT_EQ(again.marks[1], scores.marks[1]) << where;
        EXPECT_EQ(again.rawScores, scores.rawScores) << where;
      }
    }
  }
  EXPECT_FALSE(answerForMark("7", 1, 1));
  EXPECT_FALSE(answerForMark("2", 1, 4)) << "no answer is the key 4";
}

// The answers and item times of a real run's journal give its raw score and time files.
TEST(Recomputation, AJournalsAnswersGiveTheRunsResultFiles) {
  kvztest::Workspace folder;
  kvztest::writeStudyQuestionnaire(folder, 60);
  kvztest::makeRun(folder, {}, kvztest::studyAnswers(60));
  const JournalSummary summary = summarizeJournal(readJournalText(folder.read("NovJan.j%1")));
  // The loop below reads sixty answers and times, so a journal with fewer must end the test here.
  ASSERT_EQ(summary.answeredItems, 60);
  std::vector<ReplayedItem> items;
  for (int item = 1; item <= 60; ++item) {
    // Items count from 1 and the summary's entries from 0, so item 60 reads answers[59]. An answer
    // is a digit character: '3' - '0' gives 3.
    items.push_back({std::to_string(kvztest::studyScaleOf(item)),
                     std::to_string(kvztest::studyKeyOf(item)), summary.answers[item - 1] - '0',
                     summary.itemSeconds[item - 1]});
  }
  const RecomputedScores scores = recomputeScores(items, nullptr);
  const std::vector<std::string> raw = resultFields(folder.read("NovJan.v%1"));
  const std::vector<std::string> seconds = resultFields(folder.read("NovJan.c%1"));
  const std::vector<std::string> answers = resultFields(folder.read("NovJan.s%1"));
  for (int scale = 1; scale <= 28; ++scale) {
    // The scores are indexed by scale number, the fields of a file from 0: scale 28 is compared
    // with raw[27].
    EXPECT_EQ(std::to_string(scores.rawScores[scale]), raw[scale - 1]) << "scale " << scale;
    EXPECT_EQ(std::to_string(scores.scaleSeconds[scale]), seconds[scale - 1]);
  }
  for (int item = 1; item <= 60; ++item) EXPECT_EQ(scores.marks[item], answers[item - 1]);
  // The marks of this run fill fields 0 to 59; the speed class is read from the 214th field and
  // the total seconds from the 216th.
  EXPECT_EQ(std::to_string(scores.speedClass), answers[213]);
  EXPECT_EQ(std::to_string(scores.totalSeconds), answers[215]);
}

}  // namespace
