// The folders kvz-export and kvz-report are given: a station's folder (kvz.cfg, runs or
// none yet), a folder that holds the stations' folders (refused, with how to take them), and
// --recursive, which takes every station beneath.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/questionnaire.h"
#include "support/study_folder.h"
#include "support/tool_run.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

// Builds a small study tree in a temporary workspace, runs the export or report binary on folders
// of it, and checks the exit status, the start of standard error and what appears in "out". A
// table of FolderCase rows drives one parameterised test, which builds the tree afresh for each
// row, so no case sees another's output. The table counts rows or pages only; the separate test at
// the end opens the study report and looks for both respondents' names.
const Respondent jan = {"Novák", "Jan", "1", "30", "2", "1.1.2000"};
const Respondent eva = {"Dvořáková", "Eva", "2", "25", "1", "2.1.2000"};

// study/stanice1 with Jan's run, study/old/stanice2 with Eva's, study/empty with nothing, and
// study/new with kvz.cfg alone: a station that has run no one yet.
void writeStudy(const Workspace& workspace) {
  // Each station is made in a workspace of its own and then copied into the tree, so the two runs
  // never share a folder.
  Workspace first, second;
  writeStudyQuestionnaire(first, 36);
  writeStudyQuestionnaire(second, 36);
  makeRun(first, jan, studyAnswers(36));
  // One '2' for each of the 36 items; the length has to agree with the count given to
  // writeStudyQuestionnaire.
  makeRun(second, eva, std::string(36, '2'));
  // The parents must exist before the copies below: std::filesystem::copy creates the target
  // folder itself but not the folders above it.
  for (const char* folder : {"study", "study/old", "study/empty", "study/new"}) {
    workspace.makeDirectory(folder);
  }
  // Without the recursive option this copies only the files directly in the folder, so anything a
  // station kept in subfolders would not come along.
  std::filesystem::copy(first.path(), workspace.pathOf("study/stanice1"));
  std::filesystem::copy(second.path(), workspace.pathOf("study/old/stanice2"));
  workspace.write("study/new/kvz.cfg", first.read("kvz.cfg"));
}

struct FolderCase {
  const char* name;
  std::string tool;                    // KVZ_EXPORT_BINARY or KVZ_REPORT_BINARY
  std::vector<std::string> arguments;  // before the folders; the output is "out"
  std::vector<std::string> folders;    // relative to the workspace
  int status;
  // Compared as a prefix of the same length, which is why "" matches whatever the tool printed.
  std::string error;  // the start of standard error ("" for any)
  // 0 and -1 differ: 0 still demands a runs.csv, with no rows in it, while -1 demands that "out"
  // does not exist.
  int runs;           // rows of runs.csv, or pages written; -1 when nothing may be written
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// FolderCase; without it a failure would print the struct's raw bytes.
void PrintTo(const FolderCase& c, std::ostream* os) {
  *os << c.name;
}

class Folders : public testing::TestWithParam<FolderCase> {};

TEST_P(Folders, AreTakenOrRefusedBeforeAnythingIsWritten) {
  const FolderCase& c = GetParam();
  Workspace workspace;
  writeStudy(workspace);
  // A copy, since the parameter is const; the folders go after the options.
  std::vector<std::string> arguments = c.arguments;
  arguments.insert(arguments.end(), c.folders.begin(), c.folders.end());
  const ToolRun run = runTool(workspace.path(), c.tool, arguments);
  EXPECT_EQ(run.status, exitedWith(c.status)) << run.standardError;
  EXPECT_EQ(run.standardError.substr(0, c.error.size()), c.error) << run.standardError;
  if (c.runs < 0) {
    EXPECT_FALSE(workspace.exists("out")) << "nothing is written for a folder refused";
    return;
  }
  if (c.tool == KVZ_EXPORT_BINARY) {
    // ASSERT rather than EXPECT, to stop before a missing file is read.
    ASSERT_TRUE(workspace.exists("out/runs.csv")) << run.standardError;
    EXPECT_EQ(readCsv(workspace.read("out/runs.csv")).rows.size(),
              static_cast<std::size_t>(c.runs));
  } else {
    std::size_t pages = 0;
    // Looks at the top level of "out" only, and throws, failing the test, if the folder is
    // missing.
    for (const auto& entry : std::filesystem::directory_iterator(workspace.pathOf("out"))) {
      pages += entry.path().extension() == ".html" ? 1 : 0;
    }
    EXPECT_EQ(pages, static_cast<std::size_t>(c.runs));
  }
}

// The three are study/new, study/old/stanice2 and study/stanice1; study/empty is not counted. The
// closing newline makes the prefix check cover the whole line.
const std::string parentRefused =
    "study: neither kvz.cfg nor a run's file in this folder; 3 folders beneath it hold them "
    "(study/new, ...): give them, or --recursive to take every one\n";

// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores. Taking "study" recursively gives 2 rows or 2 pages, as study/new adds none, but
// --study gives 1 page however many runs it covers. In the case of a station and its parent, the
// good folder comes first, which shows that a later refusal still leaves nothing written.
INSTANTIATE_TEST_SUITE_P(
    KvzExport, Folders,
    testing::Values(
        FolderCase{"ExportOfTheParent",
                   KVZ_EXPORT_BINARY,
                   {"--csv", "out"},
                   {"study"},
                   1,
                   "kvz-export: " + parentRefused,
                   -1},
        FolderCase{"ExportOfAStationAndTheParent",
                   KVZ_EXPORT_BINARY,
                   {"--sqlite", "out"},
                   {"study/stanice1", "study"},
                   1,
                   "kvz-export: " + parentRefused,
                   -1},
        FolderCase{"ExportOfAnEmptyFolder",
                   KVZ_EXPORT_BINARY,
                   {"--csv", "out"},
                   {"study/empty"},
                   1,
                   "kvz-export: study/empty: neither kvz.cfg nor a run's file in this folder\n",
                   -1},
        FolderCase{"ExportOfAStationWithNoRunYet",
                   KVZ_EXPORT_BINARY,
                   {"--csv", "out"},
                   {"study/new"},
                   0,
                   "",
                   0},
        FolderCase{"ExportRecursive",
                   KVZ_EXPORT_BINARY,
                   {"--csv", "out", "--recursive"},
                   {"study"},
                   0,
                   "",
                   2},
        FolderCase{"ExportRecursiveShort",
                   KVZ_EXPORT_BINARY,
                   {"--csv", "out", "-r"},
                   {"study/old"},
                   0,
                   "",
                   1},
        FolderCase{"ExportRecursiveOfAnEmptyFolder",
                   KVZ_EXPORT_BINARY,
                   {"--csv", "out", "-r"},
                   {"study/empty"},
                   1,
                   "kvz-export: study/empty: no folder at or beneath it holds kvz.cfg or a "
                   "run's file\n",
                   -1},
        FolderCase{"ReportOfTheParent",
                   KVZ_REPORT_BINARY,
                   {"-o", "out"},
                   {"study"},
                   1,
                   "kvz-report: " + parentRefused,
                   -1},
        FolderCase{"StudyReportOfTheParent",
                   KVZ_REPORT_BINARY,
                   {"--study", "-o", "out"},
                   {"study"},
                   1,
                   "kvz-report: " + parentRefused,
                   -1},
        FolderCase{"ReportRecursive", KVZ_REPORT_BINARY, {"-r", "-o", "out"}, {"study"}, 0, "", 2},
        FolderCase{"StudyReportRecursive",
                   KVZ_REPORT_BINARY,
                   {"--study", "--recursive", "-o", "out"},
                   {"study"},
                   0,
                   "",
                   1}),
    [](const testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

// The overview of --recursive counts the runs of every station beneath.
TEST(KvzReport, StudyOfTheFoldersBeneathCountsEveryRun) {
  Workspace workspace;
  writeStudy(workspace);
  const ToolRun run =
      runTool(workspace.path(), KVZ_REPORT_BINARY, {"--study", "-r", "-o", "out", "study"});
  // The page is read only after a clean exit, so a failed run shows the tool's own message instead
  // of a missing name.
  ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
  const std::string page = workspace.read("out/index.html");
  EXPECT_NE(page.find("Novák Jan"), std::string::npos);
  EXPECT_NE(page.find("Dvořáková Eva"), std::string::npos);
}

}  // namespace
}  // namespace kvztest
