// kvz-build-norms, run as the real program on runs that the real kvz made in a questionnaire
// whose raw scores the answers set: the norm scores of both methods at chosen raw scores, the
// blocks too small to build, the old norms that fill them, runs of two item files, and the
// file kvz-check, kvz and kvz-export read.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "record/norms_layout.h"
#include "support/exit_status.h"
#include "support/questionnaire.h"
#include "support/study_folder.h"
#include "support/texts.h"
#include "support/tool_run.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

// Six items per primary scale, each keyed 1: answer 1 gives two points (one on scale B, which
// counts the key alone), answer 2 one point, answer 3 none.
constexpr int itemsPerScale = 6;
constexpr int items = itemsPerScale * primaryScales;

void writeNormsQuestionnaire(const Workspace& folder, std::string_view firstLine = "otázka") {
  std::vector<Item> records;
  for (int number = 1; number <= items; ++number) {
    records.push_back(item(std::string(firstLine) + " " + std::to_string(number),
                           std::to_string((number - 1) / itemsPerScale + 1), "1"));
  }
  std::vector<std::string> lines;
  for (int line = 1; line <= 18; ++line) lines.push_back("pokyn " + std::to_string(line));
  folder.write(
      questionnaire(std::to_string(items), itemFile(records), crlfLines(lines), normsFile()));
}

// The keys that give raw score `rawA` on scale A and 3 on every other scale (B: 3 keyed).
std::string keysFor(int rawA) {
  std::string keys;
  for (int scale = 1; scale <= primaryScales; ++scale) {
    const int raw = scale == 1 ? rawA : 3;
    const int keyed = scale == 2 ? raw : raw / 2;
    const int middle = scale == 2 ? 0 : raw % 2;
    keys += std::string(static_cast<std::size_t>(keyed), '1') +
            std::string(static_cast<std::size_t>(middle), '2') +
            std::string(static_cast<std::size_t>(itemsPerScale - keyed - middle), '3');
  }
  return keys;
}

// Ages in each of the five age groups.
constexpr std::array<int, ageGroupsPerGender> groupAges = {18, 22, 30, 40, 50};

// A respondent of its own name (the answer files' names differ in their first letters).
Respondent respondentOf(int number, int gender, int age) {
  const std::string letters = "ABCDEFGHIJKLMNOPRSTUVZ";
  const std::string surname = std::string(1, letters[static_cast<std::size_t>(number) % 22]) +
                              std::string(1, letters[static_cast<std::size_t>(number) / 22]) + "x";
  return {surname, "Jan", std::to_string(gender), std::to_string(age), "2", "1.1.2000"};
}

// The study: women aged 20-24 with raw scores 2, 4, 6 and 8 on scale A (mean 5, SD 2.582);
// men aged 20-24 all with 4; two runs with raw score 3 and 5 in every other block.
void writeStudy(const Workspace& folder) {
  writeNormsQuestionnaire(folder);
  int number = 0;
  for (const int raw : {2, 4, 6, 8}) makeRun(folder, respondentOf(number++, 2, 22), keysFor(raw));
  for (int run = 0; run < 3; ++run) makeRun(folder, respondentOf(number++, 1, 22), keysFor(4));
  for (const int gender : {1, 2}) {
    for (const int age : groupAges) {
      if (age == 22) continue;
      for (const int raw : {3, 5})
        makeRun(folder, respondentOf(number++, gender, age), keysFor(raw));
    }
  }
}

// The norm score of scale A for a raw score in a block of a norms file.
int normOfA(const std::string& normsText, int block, int raw) {
  const std::vector<std::string> rows = splitLines(normsText);
  return std::stoi(rows.at(static_cast<std::size_t>(block * normsBlockLines + raw)).substr(0, 4));
}

class KvzBuildNorms : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    study_ = new Workspace;
    writeStudy(*study_);
  }
  static void TearDownTestSuite() {
    delete study_;
    study_ = nullptr;
  }
  static ToolRun build(const Workspace& output, std::vector<std::string> options) {
    options.push_back(study_->path());
    return runTool(output.path(), KVZ_BUILD_NORMS_BINARY, options);
  }
  static Workspace* study_;
};
Workspace* KvzBuildNorms::study_ = nullptr;

constexpr int women20 = 1;  // women aged 20-24
constexpr int men20 = 6;    // men aged 20-24

TEST_F(KvzBuildNorms, GivesTheNormScoresOfBothMethodsAtChosenRawScores) {
  struct Case {
    const char* method;
    int block, raw, norm;
  };
  // Sten: floor(6 + 2 (raw - 5) / 2.582); every man aged 20-24 has 4: below it 1, above 10.
  // Percentile: the rank of 4 is (1 + 1/2) / 4 = 37.5 %, of 8 (3 + 1/2) / 4 = 87.5 %; in
  // block 0 (3 and 5) that of 4 is 50 %, a cut point itself, which counts as reached.
  const Case cases[] = {
      {"sten", women20, 0, 2},       {"sten", women20, 2, 3},
      {"sten", women20, 5, 6},       {"sten", women20, 8, 8},
      {"sten", women20, 12, 10},     {"sten", men20, 3, 1},
      {"sten", men20, 4, 6},         {"sten", men20, 5, 10},
      {"percentile", women20, 0, 1}, {"percentile", women20, 2, 3},
      {"percentile", women20, 3, 4}, {"percentile", women20, 4, 5},
      {"percentile", women20, 8, 8}, {"percentile", women20, 9, 10},
      {"percentile", men20, 3, 1},   {"percentile", men20, 4, 6},
      {"percentile", men20, 5, 10},  {"percentile", 0, 3, 4},
      {"percentile", 0, 4, 6},       {"sten", 0, 4, 6},
  };
  for (const char* method : {"sten", "percentile"}) {
    Workspace output;
    const ToolRun built = build(output, {"--method", method, "--min-group", "2", "-o", "n.txt"});
    ASSERT_EQ(built.status, exitedWith(0)) << built.standardError;
    const std::string norms = output.read("n.txt");
    EXPECT_EQ(splitLines(norms).size(), static_cast<std::size_t>(normsFileLines));
    for (const Case& c : cases) {
      if (std::string(c.method) != method) continue;
      EXPECT_EQ(normOfA(norms, c.block, c.raw), c.norm)
          << method << ", block " << c.block << ", raw score " << c.raw;
    }
    // The report: each block's count, mean and SD, and the method.
    const CsvTable report = readCsv(output.read("n.txt.report.csv"));
    const std::vector<std::map<std::string, std::string>> a =
        rowsWhere(CsvTable{report.columns, rowsWhere(report, "block", "2")}, "scale", "A");
    ASSERT_EQ(a.size(), 1U);
    EXPECT_EQ(a[0].at("runs"), "4");
    EXPECT_EQ(a[0].at("mean"), "5.0000");
    EXPECT_EQ(a[0].at("sd"), "2.5820");
    EXPECT_EQ(a[0].at("method"), method);
    EXPECT_EQ(a[0].at("source"), "study");
  }
}

TEST_F(KvzBuildNorms, StopsAtABlockBelowTheMinimumNamingItAndItsCount) {
  Workspace output;
  const ToolRun built = build(output, {"--min-group", "3", "-o", "n.txt"});
  EXPECT_EQ(built.status, exitedWith(1));
  EXPECT_NE(built.standardError.find("men aged 19 or less: 2 runs, fewer than 3"),
            std::string::npos)
      << built.standardError;
  EXPECT_EQ(built.standardError.find("women aged 20-24"), std::string::npos) << built.standardError;
  EXPECT_FALSE(output.exists("n.txt"));
  EXPECT_FALSE(output.exists("n.txt.report.txt"));
}

TEST_F(KvzBuildNorms, TakesTheSmallBlocksFromOldNormsAndSaysSo) {
  Workspace output;
  const ToolRun built =
      build(output, {"--min-group", "3", "--from", study_->pathOf("norms.txt"), "-o", "n.txt"});
  ASSERT_EQ(built.status, exitedWith(0)) << built.standardError;
  const std::string norms = output.read("n.txt");
  const std::vector<std::string> rows = splitLines(norms);
  const std::vector<std::string> old = splitLines(study_->read("norms.txt"));
  for (int block = 0; block < normsBlocks; ++block) {
    const bool filled = block != women20 && block != men20;
    for (int raw = 0; raw <= maxRawScore; ++raw) {
      const auto line = static_cast<std::size_t>(block * normsBlockLines + raw);
      EXPECT_EQ(rows.at(line) == old.at(line), filled) << "block " << block << ", raw " << raw;
    }
  }
  EXPECT_NE(built.standardOutput.find("men aged 19 or less: 2 runs, fewer than 3: taken from"),
            std::string::npos)
      << built.standardOutput;
  const std::string text = output.read("n.txt.report.txt");
  EXPECT_NE(text.find("men aged 46 or more: 2 runs, taken from"), std::string::npos) << text;
  EXPECT_NE(text.find("women aged 20-24: 4 runs, built (sten)"), std::string::npos) << text;
  const CsvTable report = readCsv(output.read("n.txt.report.csv"));
  EXPECT_EQ(
      rowsWhere(CsvTable{report.columns, rowsWhere(report, "block", "1")}, "source", "from").size(),
      static_cast<std::size_t>(primaryScales));
}

TEST_F(KvzBuildNorms, WritesAFileThatKvzCheckPassesAndKvzAndKvzExportConvertWith) {
  Workspace station;
  station.copyFilesOf(study_->path());
  const ToolRun built = runTool(station.path(), KVZ_BUILD_NORMS_BINARY,
                                {"--min-group", "2", "-o", "new.txt", station.path()});
  ASSERT_EQ(built.status, exitedWith(0)) << built.standardError;
  const std::string norms = station.read("new.txt");

  // kvz-export --norms re-scores the study: each run's norm2_a is the new file's score.
  Workspace exported;
  const ToolRun csv = runTool(exported.path(), KVZ_EXPORT_BINARY,
                              {"--csv", exported.pathOf("out"), "--norms",
                               station.pathOf("new.txt"), "--station", "lab", station.path()});
  ASSERT_EQ(csv.status, exitedWith(0)) << csv.standardError;
  const CsvTable runs = readCsv(exported.read("out/runs.csv"));
  for (const auto& run : rowsWhere(runs, "gender", "2")) {
    if (run.at("age") != "22") continue;
    EXPECT_EQ(run.at("norm2_a"),
              std::to_string(normOfA(norms, women20, std::stoi(run.at("raw_a")))));
  }

  // In place of the folder's norms: kvz-check finds nothing, and a run of kvz converts with it.
  station.write("norms.txt", norms);
  const ToolRun check = runTool(station.path(), KVZ_CHECK_BINARY, {});
  EXPECT_EQ(check.status, exitedWith(0)) << check.standardOutput;
  EXPECT_NE(check.standardOutput.find("0 errors, 0 warnings"), std::string::npos)
      << check.standardOutput;
  makeRun(station, {"Zkouska", "Eva", "2", "23", "2", "1.1.2000"}, keysFor(7));
  const std::vector<std::string> normScores = resultFields(station.read("ZkoEva.h%2"));
  EXPECT_EQ(normScores.at(0), std::to_string(normOfA(norms, women20, 7)));
  EXPECT_EQ(normOfA(norms, women20, 7), 7);
}

TEST(KvzBuildNormsStudy, RefusesRunsOfTwoItemFilesNamingBoth) {
  Workspace first, second, output;
  writeNormsQuestionnaire(first);
  writeNormsQuestionnaire(second, "jiná otázka");
  makeRun(first, respondentOf(0, 1, 30), keysFor(4));
  makeRun(second, respondentOf(1, 2, 30), keysFor(4));
  const ToolRun built = runTool(output.path(), KVZ_BUILD_NORMS_BINARY,
                                {"--min-group", "2", "-o", "n.txt", first.path(), second.path()});
  EXPECT_EQ(built.status, exitedWith(1));
  EXPECT_NE(built.standardError.find("2 different item files"), std::string::npos)
      << built.standardError;
  for (const Workspace* folder : {&first, &second}) {
    EXPECT_NE(built.standardError.find(folder->pathOf("items.txt")), std::string::npos)
        << built.standardError;
  }
  EXPECT_FALSE(output.exists("n.txt"));
}

TEST(KvzBuildNormsStudy, RefusesWrongUsageWithStatus2) {
  Workspace folder;
  writeNormsQuestionnaire(folder);
  const std::vector<std::string> cases[] = {
      {folder.path()},
      {"-o", "n.txt"},
      {"--method", "z", "-o", "n.txt", folder.path()},
      {"--min-group", "1", "-o", "n.txt", folder.path()},
      {"--min-group", "3x", "-o", "n.txt", folder.path()},
      {"-o", "n.txt", folder.pathOf("missing")},
  };
  for (const std::vector<std::string>& arguments : cases) {
    const ToolRun run = runTool(folder.path(), KVZ_BUILD_NORMS_BINARY, arguments);
    EXPECT_EQ(run.status, exitedWith(2)) << arguments.front() << "\n" << run.standardError;
    EXPECT_FALSE(folder.exists("n.txt"));
  }
  // A folder of no run: status 1, nothing written.
  const ToolRun empty =
      runTool(folder.path(), KVZ_BUILD_NORMS_BINARY, {"-o", "n.txt", folder.path()});
  EXPECT_EQ(empty.status, exitedWith(1)) << empty.standardError;
  EXPECT_NE(empty.standardError.find("no complete run"), std::string::npos) << empty.standardError;
}

}  // namespace
}  // namespace kvztest
