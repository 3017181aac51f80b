// kvz-export and kvz-report, run as the real programs, on a study of two folders one of which
// holds a file that is there but cannot be read: named on standard error (with its place where
// the reading stopped), the rest of the study written whole, nothing half-written and no
// database journal left behind, nothing on standard output, and the status 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/questionnaire.h"
#include "support/sqlite_file.h"
#include "support/study_folder.h"
#include "support/texts.h"
#include "support/tool_run.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

const Respondent jan{"Novák", "Jan", "1", "30", "2", "11.1.2000"};
const Respondent eva{"Dvořáková", "Eva", "2", "19", "1", "22.2.2002"};
constexpr int items = 36;

// /proc/self/mem opens, and reading it at its start fails (Input/output error).
constexpr const char* unreadable = "/proc/self/mem";

// kvz.cfg of the study questionnaire with line `line` (1-based) replaced.
std::string configurationWith(int line, const std::string& text) {
  std::vector<std::string> lines = {std::to_string(items), "0", "items.txt", "instr.txt",
                                    "norms.txt"};
  lines[static_cast<std::size_t>(line - 1)] = text;
  return crlfLines(lines);
}

struct UnreadableCase {
  const char* title;
  std::function<void(const Workspace&)> spoil;  // done to the folder of Jan's run
  std::string named;                            // on standard error (FOLDER: Jan's folder)
  bool janKept;                                 // Jan's run is read (without the file)
};

void PrintTo(const UnreadableCase& c, std::ostream* out) {
  *out << c.title;
}

const UnreadableCase cases[] = {
    {"AnItemFileThatOpensButCannotBeRead",
     [](const Workspace& folder) { folder.write("kvz.cfg", configurationWith(3, unreadable)); },
     "/proc/self/mem:1:1: warning: the item file that FOLDER/kvz.cfg names cannot be read: "
     "Input/output error; the runs are read without it",
     true},
    {"ANormsFileThatOpensButCannotBeRead",
     [](const Workspace& folder) { folder.write("kvz.cfg", configurationWith(5, unreadable)); },
     "/proc/self/mem:1:1: warning: the norms file that FOLDER/kvz.cfg names cannot be read: "
     "Input/output error; the runs are read without it",
     true},
    {"AJournalThatCannotBeRead",
     [](const Workspace& folder) {
       folder.remove("NovJan.j%1");
       std::filesystem::create_symlink(unreadable, folder.pathOf("NovJan.j%1"));
     },
     "FOLDER/NovJan.j%1:1:1: error: the run's journal cannot be read: Input/output error; the "
     "run is left out",
     false},
    {"AJournalLargerThanAnyRunWrites",
     [](const Workspace& folder) {
       // Sparse: 300 MiB that take no room, and that nothing may read to find out.
       std::filesystem::resize_file(folder.pathOf("NovJan.j%1"), std::uintmax_t{300} << 20);
     },
     "FOLDER/NovJan.j%1: error: the run's journal is larger than 256 MiB, more than a run "
     "writes: it is damaged; the run is left out",
     false},
    {"AResultFileThatIsAFolder",
     [](const Workspace& folder) {
       folder.remove("NovJan.v%1");
       folder.makeDirectory("NovJan.v%1");
     },
     "FOLDER/NovJan.v%1: error: the run's raw score file is a folder, not a file; the run is "
     "left out",
     false},
    {"AnAnswerFileThatIsAFolder",
     [](const Workspace& folder) {
       folder.remove("NovJan.s%1");
       folder.makeDirectory("NovJan.s%1");
     },
     "FOLDER/NovJan.s%1: error: the run's answer file is a folder, not a file; the run is left "
     "out",
     false},
};

class UnreadableFile : public testing::TestWithParam<UnreadableCase> {
 protected:
  void SetUp() override {
    writeStudyQuestionnaire(good_, items);
    makeRun(good_, eva, studyAnswers(items));
    writeStudyQuestionnaire(spoiled_, items);
    makeRun(spoiled_, jan, studyAnswers(items));
    GetParam().spoil(spoiled_);
  }

  std::string expectedMessage() const {
    std::string message = GetParam().named;
    const std::size_t at = message.find("FOLDER");
    message.replace(at, 6, std::filesystem::canonical(spoiled_.path()).string());
    return message;
  }
  std::vector<std::string> expectedRuns() const {
    std::vector<std::string> runs = {"DvoEva.s%2"};
    if (GetParam().janKept) runs.push_back("NovJan.s%1");
    return runs;
  }

  Workspace good_, spoiled_, output_;
};

TEST_P(UnreadableFile, KvzExportNamesItAndWritesTheRestWhole) {
  const ToolRun run =
      runTool(output_.path(), KVZ_EXPORT_BINARY,
              {"--csv", "out", "--sqlite", "study.sqlite", good_.path(), spoiled_.path()});
  EXPECT_EQ(run.status, exitedWith(1)) << run.standardError;
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_NE(run.standardError.find(expectedMessage()), std::string::npos) << run.standardError;

  std::vector<std::string> runs;
  for (const auto& row : readCsv(output_.read("out/runs.csv")).rows) runs.push_back(row.at("run"));
  EXPECT_EQ(runs, expectedRuns());
  // Only the finished outputs: no temporary file, no database journal.
  EXPECT_EQ(output_.files(), (std::vector<std::string>{"out", "study.sqlite"}));
  const SqliteFile database(output_.pathOf("study.sqlite"));
  std::vector<std::string> stored;
  for (const auto& row : database.query("SELECT run FROM runs ORDER BY run", {})) {
    stored.push_back(row.at(0));
  }
  EXPECT_EQ(stored, expectedRuns());
}

TEST_P(UnreadableFile, KvzReportNamesItAndWritesTheOtherPages) {
  const ToolRun run =
      runTool(output_.path(), KVZ_REPORT_BINARY, {"-o", "pages", good_.path(), spoiled_.path()});
  EXPECT_EQ(run.status, exitedWith(1)) << run.standardError;
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_NE(run.standardError.find(expectedMessage()), std::string::npos) << run.standardError;
  std::vector<std::string> pages = {"DvoEva.s-2.html"};
  if (GetParam().janKept) pages.push_back("NovJan.s-1.html");
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(output_.pathOf("pages"))) {
    written.push_back(entry.path().filename().string());
  }
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, pages);
}

INSTANTIATE_TEST_SUITE_P(Study, UnreadableFile, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.title); });

}  // namespace
}  // namespace kvztest
