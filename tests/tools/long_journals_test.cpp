// A complete run whose journal holds a million lines more than the run wrote (an item shown
// again and again, resume lines, junk): kvz-export and kvz --list read it a line at a time, in
// memory that does not grow with its length (the child's peak resident memory, from its
// rusage), and give what they give for the journal as the run wrote it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/questionnaire.h"
#include "support/study_folder.h"
#include "support/tool_run.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

constexpr int items = 6;
constexpr int addedLines = 1'000'000;
constexpr long memoryCeilingKilobytes = 50 * 1024;
// A sanitizer build reads a million lines many times slower.
constexpr std::chrono::seconds timeout(sanitizerBuild ? 180 : 60);

// The programs' environment. A sanitizer build keeps freed memory aside (its quarantine, up to
// 256 MiB) to catch a use after free: that would count in the peak as if it were held, so it
// is turned off here.
std::vector<std::string> environment(std::vector<std::string> variables = {}) {
  if (sanitizerBuild) {
    const char* given = std::getenv("ASAN_OPTIONS");
    variables.push_back("ASAN_OPTIONS=" + std::string(given != nullptr ? given : "") +
                        ":quarantine_size_mb=0");
  }
  return variables;
}

struct Filler {
  const char* title;
  // The line repeated after the journal's first line that holds `after`, made from that line.
  const char* after;
  std::string (*lineAfter)(const std::string& line);
  // The columns of runs.csv that differ from the run's own journal's, with their value.
  std::map<std::string, std::string> changed;
};

// The line's time and milliseconds, then `rest`.
std::string withTimeOf(const std::string& line, const std::string& rest) {
  const std::size_t second = line.find('\t', line.find('\t') + 1);
  return line.substr(0, second + 1) + rest;
}

const Filler fillers[] = {
    {"ShownAgain", "\tshown\t1\t", [](const std::string& line) { return line; }, {}},
    {"Resumed",
     "\tshown\t1\t",
     [](const std::string& line) { return withTimeOf(line, "resume\t1.0\t1\tnorms.txt"); },
     {{"resumed", "1"}}},
    {"Junk",
     "\tstart\t",
     [](const std::string&) { return std::string("no journal line"); },
     {{"journal_damaged", "1"}}},
};

class LongJournal : public testing::TestWithParam<Filler> {};

TEST_P(LongJournal, IsReadInMemoryThatDoesNotGrowWithItsLength) {
  const Filler& filler = GetParam();
  Workspace folder, output;
  writeStudyQuestionnaire(folder, items);
  makeRun(folder, {"Novák", "Jan", "1", "30", "2", "11.1.2000"}, studyAnswers(items));
  const auto exportRuns = [&](const std::string& into) {
    const ToolRun run =
        runTool(output.path(), KVZ_EXPORT_BINARY, {"--csv", output.pathOf(into), folder.path()},
                timeout, environment());
    EXPECT_EQ(run.status, exitedWith(0)) << run.standardError;
    return std::make_pair(run, readCsv(output.read(into + "/runs.csv")));
  };
  const auto listRuns = [&] {
    const ToolRun run = runTool(folder.path(), KVZ_BINARY, {"--list", "--tsv"}, timeout,
                                environment({"LC_ALL=C.UTF-8"}));
    EXPECT_EQ(run.status, exitedWith(0)) << run.standardError;
    return run;
  };
  const auto [plainRun, plain] = exportRuns("plain");
  ASSERT_EQ(plain.rows.size(), 1u) << plainRun.standardError;
  const ToolRun plainList = listRuns();

  // Written a line at a time: the test itself never holds the long journal, so that a program
  // it starts does not begin with the test's memory in its peak.
  const std::string written = folder.read("NovJan.j%1");
  bool added = false;
  {
    std::ofstream journal(folder.pathOf("NovJan.j%1"), std::ios::binary | std::ios::trunc);
    for (const std::string& line : splitLines(written, "\n")) {
      if (line.empty()) continue;
      journal << line << '\n';
      if (added || line.find(filler.after) == std::string::npos) continue;
      const std::string repeated = filler.lineAfter(line) + "\n";
      for (int i = 0; i < addedLines; ++i) journal << repeated;
      added = true;
    }
    ASSERT_TRUE(journal.flush()) << "the long journal was not written";
  }
  ASSERT_TRUE(added);

  const auto [longRun, exported] = exportRuns("long");
  ASSERT_EQ(exported.rows.size(), 1u) << longRun.standardError;
  std::map<std::string, std::string> expected = plain.rows[0];
  for (const auto& [column, value] : filler.changed) expected[column] = value;
  const ToolRun list = listRuns();
  if (filler.changed.contains("journal_damaged")) {
    // Read from its result files: the scores are the run's, and the run is complete.
    EXPECT_EQ(scoresOf(exported.rows[0]), scoresOf(plain.rows[0]));
    EXPECT_NE(list.standardOutput.find("\tcomplete\t"), std::string::npos) << list.standardOutput;
  } else {
    EXPECT_EQ(exported.rows[0], expected);
    EXPECT_EQ(list.standardOutput, plainList.standardOutput);
  }

  // A sanitizer's shadow memory counts in the peak: there the ceiling stands above each
  // program's own peak for the journal as the run wrote it.
  EXPECT_LT(longRun.maxResidentKilobytes,
            (sanitizerBuild ? plainRun.maxResidentKilobytes : 0) + memoryCeilingKilobytes);
  EXPECT_LT(list.maxResidentKilobytes,
            (sanitizerBuild ? plainList.maxResidentKilobytes : 0) + memoryCeilingKilobytes);
}

INSTANTIATE_TEST_SUITE_P(Tools, LongJournal, testing::ValuesIn(fillers),
                         [](const auto& info) { return std::string(info.param.title); });

}  // namespace
}  // namespace kvztest
