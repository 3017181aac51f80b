// The demo questionnaire run to its end with fixed answers: the four result files hold what the
// demo's keys and norms give for those answers.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/kvz_run.h"
#include "support/texts.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

constexpr int demoItems = 36;

// The lines of a Kamenický CR LF file.
std::vector<std::string> linesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      lines.push_back(line);
      line.clear();
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      line += bytes[i];
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The fields of a result file's one line, split at ", ".
std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t at = line.find(", "); at != std::string::npos; at = line.find(", ", start)) {
    fields.push_back(line.substr(start, at - start));
    start = at + 2;
  }
  fields.push_back(line.substr(start));
  return fields;
}

// The answer given to item i (1-based): 1, 2, 3, 1, 2, 3, ...
int answerTo(int item) {
  return (item - 1) % 3 + 1;
}

TEST(DemoResults, FixedAnswersGiveTheScoresOfTheKeyAndTheNorms) {
  Workspace workspace;
  for (const auto& entry :
       std::filesystem::directory_iterator(KVZ_SOURCE_DIR "/examples/demo/data")) {
    std::filesystem::copy_file(entry.path(), workspace.pathOf(entry.path().filename().string()));
  }
  const std::vector<std::string> config = linesOf(workspace.read("kvz.cfg"));
  ASSERT_EQ(config[0], std::to_string(demoItems));
  const std::vector<std::string> items = linesOf(workspace.read(config[2]));
  const std::vector<std::string> norms = linesOf(workspace.read(config[4]));
  ASSERT_GE(items.size(), 14u * demoItems);
  ASSERT_EQ(norms.size(), 270u);

  std::string keys;
  for (int item = 1; item <= demoItems; ++item) keys += std::to_string(answerTo(item));
  const std::string input =
      toKamenicky(crlfLines({"Nováková", "Jana", "2", "30", "2", "22.12.2026", ""})) + keys +
      "\r\n";
  ProgramRun run(workspace, withoutTerminal(input));
  ASSERT_EQ(run.wait(), exitedWith(0)) << printable(run.output());

  // What the key gives: marks and raw scores by the scoring rules.
  std::array<int, 29> raw{};
  std::vector<std::string> marks(205, "0");
  for (int item = 1; item <= demoItems; ++item) {
    const int scale = std::stoi(items[14 * (item - 1) + 12]);
    const int key = std::stoi(items[14 * (item - 1) + 13]);
    const int answer = answerTo(item);
    if (scale == 2) {
      raw[2] += answer == key ? 1 : 0;
      marks[item - 1] = answer == key ? '2' : '0';
    } else {
      raw[scale] += (answer == 2 ? 1 : 0) + (answer == key ? 2 : 0);
      if (answer == key) {
        marks[item - 1] = '2';
      } else if (answer == 2) {
        marks[item - 1] = '1';
      }
    }
  }
  for (int scale : {18, 19, 20, 22, 23, 24, 25, 26, 27, 28}) raw[17] += raw[scale];

  // What the norms give: a woman of 30 is in the third block of the women.
  std::array<int, 29> normed = raw;
  for (int scale = 1; scale <= 16; ++scale) {
    const std::string& row = norms[27 * 2 + raw[scale]];
    normed[scale] = std::stoi(row.substr(4 * (scale - 1), 4));
  }

  const auto line = [&](const char* extension) {
    std::string name = "NovJan";
    name += extension;
    name += '2';
    const std::string bytes = workspace.read(name);
    EXPECT_TRUE(bytes.ends_with(", \r\n")) << printable(bytes);
    return fieldsOf(bytes.substr(0, bytes.size() - 2));
  };
  const std::vector<std::string> answers = line(".s%");
  const std::vector<std::string> rawScores = line(".v%");
  const std::vector<std::string> normScores = line(".h%");
  const std::vector<std::string> times = line(".c%");

  ASSERT_EQ(answers.size(), 217u);
  for (int slot = 1; slot <= 205; ++slot) EXPECT_EQ(answers[slot - 1], marks[slot - 1]) << slot;
  EXPECT_EQ(std::vector<std::string>(answers.begin() + 205, answers.begin() + 210),
            (std::vector<std::string>{toKamenicky(u8"Nováková Jana"), "2", "30", "22.12.2026",
                                      "NovJan"}));
  const std::string totalSeconds = answers[215];
  EXPECT_EQ(std::vector<std::string>(answers.begin() + 210, answers.end()),
            (std::vector<std::string>{" ", "2", "2", "1", "", totalSeconds, ""}));

  for (const auto* file : {&rawScores, &normScores, &times}) {
    ASSERT_EQ(file->size(), 38u);
    EXPECT_EQ(
        std::vector<std::string>(file->begin() + 28, file->end()),
        (std::vector<std::string>{"NovJan", "", "2", "30", "2", "2", "1", "", totalSeconds, ""}));
  }
  for (int scale = 1; scale <= 28; ++scale) {
    EXPECT_EQ(rawScores[scale - 1], std::to_string(raw[scale])) << "raw, scale " << scale;
    EXPECT_EQ(normScores[scale - 1], std::to_string(normed[scale])) << "norm, scale " << scale;
  }
  // Keys from a pipe come at once: every scale time is a few seconds at most.
  for (int scale = 1; scale <= 28; ++scale) {
    const int seconds = std::stoi(times[scale - 1]);
    EXPECT_GE(seconds, -1) << scale;
    EXPECT_LE(seconds, 5) << scale;
  }
}

}  // namespace
}  // namespace kvztest
