// The demo questionnaire run to its end with fixed answers: the four result files hold what the
// demo's keys and norms give for those answers.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/questionnaire.h"
#include "support/screens.h"
#include "support/texts.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

// The first line of the demo's kvz.cfg must give this same count, which the test asserts before it
// relies on it.
constexpr int demoItems = 36;

// The answer given to item i (1-based): 1, 2, 3, 1, 2, 3, ...
int answerTo(int item) {
  return (item - 1) % 3 + 1;
}

// The expected scores are worked out here from the same item and norm files that the program
// reads, so a changed key or norm in the demo moves both sides together.
TEST(DemoResults, FixedAnswersGiveTheScoresOfTheKeyAndTheNorms) {
  Workspace workspace;
  workspace.copyFilesOf(KVZ_SOURCE_DIR "/examples/demo/data");
  const std::vector<std::string> config = splitLines(workspace.read("kvz.cfg"));
  ASSERT_EQ(config[0], std::to_string(demoItems));
  const std::vector<std::string> items = splitLines(workspace.read(config[2]));
  const std::vector<std::string> norms = splitLines(workspace.read(config[4]));
  // An item takes 14 lines, with its scale at offset 12 and its key at offset 13: item 2 has them
  // at indexes 26 and 27. Stopping here keeps the scoring loop from indexing past the end.
  ASSERT_GE(items.size(), 14u * demoItems);
  ASSERT_EQ(norms.size(), 270u);

  std::string keys;
  for (int item = 1; item <= demoItems; ++item) keys += std::to_string(answerTo(item));
  // The last CR LF is the ENTER that the result screen waits for.
  RunOptions options = withoutTerminal(
      keyedInput(keys, {"Nováková", "Jana", "2", "30", "2", "22.12.2026"}) + "\r\n");
  options.fakeClock = "2026-12-22 09:30:00";  // it stands still: every answer time is 0
  ProgramRun run(workspace, options);
  ASSERT_EQ(run.wait(), exitedWith(0)) << printable(run.output());

  // What the key gives: marks and raw scores by the scoring rules.
  std::array<int, 29> raw{};
  // Slots 37 to 205 belong to no demo item and stay "0".
  std::vector<std::string> marks(205, "0");
  for (int item = 1; item <= demoItems; ++item) {
    const int scale = std::stoi(items[14 * (item - 1) + 12]);
    const int key = std::stoi(items[14 * (item - 1) + 13]);
    const int answer = answerTo(item);
    if (scale == 2) {
      // Scale 2 has no middle mark: a match is marked 2 but adds only 1 to the raw score.
      raw[2] += answer == key ? 1 : 0;
      marks[item - 1] = answer == key ? '2' : '0';
    } else {
      // The two parts add up: answer 2 with key 2 gives 3 points, though its mark is 2; answer 2
      // with another key gives 1.
      raw[scale] += (answer == 2 ? 1 : 0) + (answer == key ? 2 : 0);
      if (answer == key) {
        marks[item - 1] = '2';
      } else if (answer == 2) {
        marks[item - 1] = '1';
      }
    }
  }
  // Needs the finished sums, so it follows the loop; scale 21 is left out.
  for (int scale : {18, 19, 20, 22, 23, 24, 25, 26, 27, 28}) raw[17] += raw[scale];

  // What the norms give: a woman of 30 is in the third block of the women.
  std::array<int, 29> normed = raw;
  // Scales 17 to 28 have no norms and keep their raw scores from the copy.
  for (int scale = 1; scale <= 16; ++scale) {
    // A block has 27 rows, one for each raw score from 0: a raw score of 7 is at index 61.
    const std::string& row = norms[27 * 2 + raw[scale]];
    // Columns are four characters wide, so scale 3 starts at offset 8.
    normed[scale] = std::stoi(row.substr(4 * (scale - 1), 4));
  }

  const auto line = [&](const char* extension) {
    // The gender reply ends the file name, as in NovJan.s%2.
    return resultFields(workspace.read(std::string("NovJan") + extension + "2"));
  };
  const std::vector<std::string> answers = line(".s%");
  const std::vector<std::string> rawScores = line(".v%");
  const std::vector<std::string> normScores = line(".h%");
  const std::vector<std::string> times = line(".c%");

  // 205 marks, 5 respondent fields and 6 closing fields.
  ASSERT_EQ(answers.size(), 216u);
  for (int slot = 1; slot <= 205; ++slot) EXPECT_EQ(answers[slot - 1], marks[slot - 1]) << slot;
  EXPECT_EQ(std::vector<std::string>(answers.begin() + 205, answers.begin() + 210),
            (std::vector<std::string>{toKamenicky(u8"Nováková Jana"), "2", "30", "22.12.2026",
                                      "NovJan"}));
  EXPECT_EQ(std::vector<std::string>(answers.begin() + 210, answers.end()),
            (std::vector<std::string>{" ", "2", "2", "1", "", "0"}));

  for (const auto* file : {&rawScores, &normScores, &times}) {
    // 28 scale values, then 9 fields about the respondent and the run.
    ASSERT_EQ(file->size(), 37u);
    EXPECT_EQ(std::vector<std::string>(file->begin() + 28, file->end()),
              (std::vector<std::string>{"NovJan", "", "2", "30", "2", "2", "1", "", "0"}));
  }
  for (int scale = 1; scale <= 28; ++scale) {
    EXPECT_EQ(rawScores[scale - 1], std::to_string(raw[scale])) << "raw, scale " << scale;
    EXPECT_EQ(normScores[scale - 1], std::to_string(normed[scale])) << "norm, scale " << scale;
  }
  EXPECT_EQ(firstOf(times, 28), std::vector<std::string>(28, "0"));
}

}  // namespace
}  // namespace kvztest
