// The demo questionnaire in examples/demo is one kvz can run: its data files, read as kvz
// reads them (Kamenický bytes, CR LF line ends), have the layout and coverage it promises.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "support/questionnaire.h"

namespace {

namespace fs = std::filesystem;

// The source folder is compiled in, so the tests find the data from any working directory.
const fs::path demoData = KVZ_SOURCE_DIR "/examples/demo/data";

// The lines of a data file; the last line end is required, so the file splits without rest.
std::vector<std::string> linesOf(const fs::path& path) {
  // Binary mode keeps each CR, which the check below needs to see.
  std::ifstream file(path, std::ios::binary);
  // Braces, because with parentheses this line would declare a function.
  const std::string content{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // Empty content passes here; each caller checks the number of lines itself.
  EXPECT_TRUE(content.empty() || content.ends_with("\r\n")) << path << " must end with CR LF";
  return kvztest::splitLines(content);
}

// Digits only: a sign, a blank or an empty text is refused, so callers test with this before
// std::stoi.
bool isNumber(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

struct DemoConfig {
  int itemCount = 0;
  std::string itemFile, instructionFile, normsFile;
};

DemoConfig readConfig() {
  const std::vector<std::string> lines = linesOf(demoData / "kvz.cfg");
  EXPECT_EQ(lines.size(), 5u);
  // EXPECT does not stop the function, so a wrong count must return before the lines are indexed.
  if (lines.size() != 5) return {};
  EXPECT_TRUE(isNumber(lines[0]) && isNumber(lines[1])) << "counts without blanks";
  for (int i = 2; i < 5; ++i) {
    EXPECT_LE(lines[i].size(), 15u) << lines[i];
    EXPECT_EQ(lines[i].find(' '), std::string::npos) << lines[i];
    EXPECT_TRUE(fs::exists(demoData / lines[i])) << lines[i];
  }
  return {isNumber(lines[0]) ? std::stoi(lines[0]) : 0, lines[2], lines[3], lines[4]};
}

TEST(DemoQuestionnaire, InstructionScreenHas18LinesOfAtMost80Characters) {
  const std::vector<std::string> lines = linesOf(demoData / readConfig().instructionFile);
  EXPECT_EQ(lines.size(), 18u);
  // Kamenický uses one byte per character, so size() is the width on screen.
  for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << line;
}

TEST(DemoQuestionnaire, ItemsCoverEveryScaleAndEveryKey) {
  const DemoConfig config = readConfig();
  ASSERT_GE(config.itemCount, 30);
  const std::vector<std::string> lines = linesOf(demoData / config.itemFile);
  // Fatal, since the lambda below indexes without a bounds check.
  ASSERT_EQ(lines.size(), 14u * config.itemCount) << "14 lines per item, as many as kvz.cfg says";

  std::set<int> scales, keys, scale2Keys;
  for (int item = 1; item <= config.itemCount; ++item) {
    const auto line = [&](int number) -> const std::string& {
      return lines[14 * (item - 1) + number - 1];
    };
    SCOPED_TRACE("item " + std::to_string(item));
    EXPECT_EQ(line(1).rfind("  ", 0), 0u) << "the statement stands apart from its number";
    // The number, its dot and the statement share one row: item 36 leaves 80 - 3 = 77 characters.
    EXPECT_LE(std::to_string(item).size() + 1 + line(1).size(), 80u);
    int answers = 0;
    for (int number = 2; number <= 12; ++number) {
      EXPECT_LE(line(number).size(), 80u);
      if (number >= 7 && !line(number).empty()) ++answers;
    }
    EXPECT_EQ(answers, 3) << "three answers on lines 7 to 12";
    ASSERT_TRUE(isNumber(line(13)) && isNumber(line(14))) << line(13) << "/" << line(14);
    const int scale = std::stoi(line(13));
    const int key = std::stoi(line(14));
    EXPECT_TRUE(scale >= 1 && scale <= 28) << scale;
    EXPECT_TRUE(key >= 1 && key <= 3) << key;
    scales.insert(scale);
    keys.insert(key);
    if (scale == 2) scale2Keys.insert(key);
  }
  EXPECT_EQ(scales.size(), 28u);
  EXPECT_EQ(keys, (std::set<int>{1, 2, 3}));
  EXPECT_EQ(scale2Keys, (std::set<int>{1, 2, 3})) << "scale 2's tasks have each key";
}

TEST(DemoQuestionnaire, NormsHaveTenBlocksOfRightAlignedScoresThatNeverFall) {
  const std::vector<std::string> rows = linesOf(demoData / readConfig().normsFile);
  // Ten blocks of 27 rows, one row per raw score from 0 to 26.
  ASSERT_EQ(rows.size(), 270u);
  for (int block = 0; block < 10; ++block) {
    for (int scale = 0; scale < 16; ++scale) {
      // Starting at 1 also sets the lowest norm allowed, and each scale begins afresh.
      int previous = 1;
      for (int raw = 0; raw <= 26; ++raw) {
        // Block 3 with raw score 5 is row 27 * 3 + 5 = 86.
        const std::string& row = rows[27 * block + raw];
        ASSERT_EQ(row.size(), 64u) << "block " << block << ", raw score " << raw;
        const std::string field = row.substr(4 * scale, 4);
        // The digits must run to the field's end: "   7" passes, " 7  " does not.
        const std::size_t digits = field.find_first_not_of(' ');
        ASSERT_TRUE(digits != std::string::npos && isNumber(field.substr(digits))) << field;
        const int norm = std::stoi(field);
        EXPECT_TRUE(norm >= previous && norm <= 10)
            << "block " << block << ", scale " << scale + 1 << ", raw score " << raw;
        previous = norm;
      }
    }
  }
}

}  // namespace
