// kvz-export --sav, --dta and --xlsx as the real program: each file alone, with nothing else
// written beside it, in the format its first bytes announce; and the command lines it refuses
// before reading a run. (tools/kvz_export_data_files_readback_test.cpp reads the files back.)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/questionnaire.h"
#include "support/study_folder.h"
#include "support/tool_run.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

// Runs the export binary on a small study folder and judges it from outside: by exit status, by
// what it prints, and by the names and contents it leaves behind. The study lives in one workspace
// and the tool gets another as its output place, so a listing of the output shows what the export
// made and not the input. Relative file names on the command line resolve in that output place.
// Two of the tests walk a table of cases, and each failure message carries the options or the
// error output.
struct FileCase {
  std::string option, file;
  std::string start;  // the file's first bytes
};

TEST(KvzExportDataFiles, WritesEachFileAloneInItsFormat) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  // The name fields hold a comma, double quotes and letters outside ASCII, and the export must
  // still end with status 0 in each format.
  makeRun(folder, {"Černá, \"Ž\"", "Eva", "2", "25", "1", "3.3.2003"}, studyAnswers(36));
  // An .xlsx file is a ZIP archive, so its expected start is the ZIP signature.
  const std::vector<FileCase> cases = {
      {"--sav", "runs.sav", "$FL2"},
      {"--dta", "runs.dta", "<stata_dta><header><release>118</release>"},
      {"--xlsx", "study.xlsx", std::string("PK\x03\x04", 4)},
  };
  for (const FileCase& c : cases) {
    // A new output folder for each case: in a shared one, runs.sav would still be listed when
    // --dta is checked.
    Workspace output;
    const ToolRun run =
        runTool(output.path(), KVZ_EXPORT_BINARY, {c.option, c.file, folder.path()});
    EXPECT_EQ(run.status, exitedWith(0)) << c.option << run.standardError;
    EXPECT_EQ(output.files(), std::vector<std::string>{c.file}) << c.option;
    EXPECT_TRUE(output.read(c.file).starts_with(c.start)) << c.option;
  }
}

// Beside a database the study is read whole once, for both.
TEST(KvzExportDataFiles, GoWithTheDatabase) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, {"Novák", "Jan", "1", "30", "2", "1.1.2000"}, studyAnswers(36));
  Workspace output;
  const ToolRun run = runTool(output.path(), KVZ_EXPORT_BINARY,
                              {"--sqlite", "study.sqlite", "--dta", "runs.dta", folder.path()});
  EXPECT_EQ(run.status, exitedWith(0)) << run.standardError;
  EXPECT_NE(run.standardError.find("study.sqlite: 1 runs added"), std::string::npos)
      << run.standardError;
  // The comparison depends on order: runs.dta comes first although --sqlite was given first.
  EXPECT_EQ(output.files(), (std::vector<std::string>{"runs.dta", "study.sqlite"}));
}

// A second export replaces the file whole.
TEST(KvzExportDataFiles, ReplacesAnEarlierFile) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, {"Novák", "Jan", "1", "30", "2", "1.1.2000"}, studyAnswers(36));
  Workspace output;
  // One MiB of filler: a shorter export written over it without truncation would keep a tail of x,
  // which the check of the first bytes alone would not notice.
  output.write("runs.sav", std::string(1 << 20, 'x'));
  const ToolRun run = runTool(output.path(), KVZ_EXPORT_BINARY, {"--sav=runs.sav", folder.path()});
  EXPECT_EQ(run.status, exitedWith(0)) << run.standardError;
  EXPECT_TRUE(output.read("runs.sav").starts_with("$FL2"));
  EXPECT_EQ(output.read("runs.sav").find("xxxxxxxx"), std::string::npos);
  EXPECT_EQ(output.files(), std::vector<std::string>{"runs.sav"});
}

struct RefusalCase {
  std::vector<std::string> arguments;
  std::string message;  // part of standard error
};

// Refused with status 2 before any run is read, nothing written.
TEST(KvzExportDataFiles, RefusesFilesItCannotMake) {
  Workspace folder;
  // No run is made here, so a refusal can rest on the arguments alone.
  writeStudyQuestionnaire(folder, 36);
  const std::vector<RefusalCase> cases = {
      {{"--sav"}, "option '--sav' requires an argument"},
      {{"--dta="}, "--dta needs a file name"},
      {{"--xlsx", ""}, "--xlsx needs a file name"},
      {{"--sav", "no-such-folder/runs.sav"}, "no-such-folder/runs.sav: No such directory"},
      {{"--xlsx", "a-folder"}, "a-folder: is a folder"},
      {{"--sav", "same.file", "--dta", "./same.file"}, "./same.file: given for two outputs"},
  };
  // One output serves all cases, since none may add to it; a file left by one would also fail
  // those after it.
  Workspace output;
  output.makeDirectory("a-folder");
  for (const RefusalCase& c : cases) {
    // The study folder goes first so that a bare --sav ends the command line; a folder after it
    // would be taken as its file name.
    std::vector<std::string> arguments = {folder.path()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ToolRun run = runTool(output.path(), KVZ_EXPORT_BINARY, arguments);
    EXPECT_EQ(run.status, exitedWith(2)) << testing::PrintToString(c.arguments);
    EXPECT_NE(run.standardError.find(c.message), std::string::npos) << run.standardError;
    EXPECT_EQ(output.files(), std::vector<std::string>{"a-folder"})
        << testing::PrintToString(c.arguments);
  }
}

TEST(KvzExportDataFiles, HelpNamesTheOptions) {
  Workspace workspace;
  const ToolRun run = runTool(workspace.path(), KVZ_EXPORT_BINARY, {"--help"});
  EXPECT_EQ(run.status, exitedWith(0));
  for (const char* option : {"--sav FILE", "--dta FILE", "--xlsx FILE"}) {
    EXPECT_NE(run.standardOutput.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace kvztest
