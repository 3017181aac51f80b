// The tools' output files, written by the real kvz-report and kvz-export with the sync failure
// shim preloaded: each file is synced under its temporary name, renamed into place, and its
// folder synced; a sync that fails is reported, naming the file, and leaves the old file.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/study_folder.h"
#include "support/texts.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

const Respondent jan{"Novák", "Jan", "1", "30", "2", "11.1.2000"};

// A study folder with one complete run.
void writeStudy(const Workspace& folder) {
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, jan, studyAnswers(36));
}

struct ShimmedRun {
  ExitStatus status;
  std::string errors;              // standard error
  std::vector<std::string> syncs;  // the shim's log, a line per sync
};

// `program` with `arguments` in `folder`, the shim preloaded with `environment`.
ShimmedRun runShimmed(const Workspace& folder, const std::string& program,
                      const std::vector<std::string>& arguments,
                      std::vector<std::string> environment = {}) {
  Workspace logFolder;
  RunOptions options = withoutTerminal("", Input::devNull);
  options.program = program;
  options.arguments = arguments;
  options.timeout = std::chrono::seconds(30);
  options.preload = {KVZ_SYNC_FAILURE_SHIM};
  options.environment = std::move(environment);
  options.environment.push_back("KVZ_TEST_SYNC_LOG=" + logFolder.pathOf("syncs"));
  ProgramRun run(folder, options);
  ShimmedRun result;
  result.status = run.wait();
  result.errors = run.errorOutput();
  if (logFolder.exists("syncs")) result.syncs = splitLines(logFolder.read("syncs"), "\n");
  return result;
}

TEST(OutputFiles, EachFileIsSyncedThenRenamedThenItsFolderSynced) {
  Workspace folder;
  writeStudy(folder);
  const ShimmedRun page = runShimmed(folder, KVZ_REPORT_BINARY, {"-o", "pages", "NovJan.s%1"});
  ASSERT_EQ(page.status, exitedWith(0)) << page.errors;
  EXPECT_EQ(page.syncs, (std::vector<std::string>{"file", "folder: NovJan.s-1.html"}));

  // The codebook and loaders are written whole; the tables, grown under their temporary names,
  // follow. No folder sync sees a file's temporary name after its rename.
  const ShimmedRun csv = runShimmed(folder, KVZ_EXPORT_BINARY, {"--csv", "out", "."});
  ASSERT_EQ(csv.status, exitedWith(0)) << csv.errors;
  const std::string growing = " .answers.csv.tmp .runs.csv.tmp .unfinished.csv.tmp";
  EXPECT_EQ(csv.syncs,
            (std::vector<std::string>{
                "file",
                "folder:" + growing + " codebook.csv",
                "file",
                "folder:" + growing + " codebook.csv codebook.md",
                "file",
                "folder:" + growing + " codebook.csv codebook.md read_kvz.R",
                "file",
                "folder:" + growing + " codebook.csv codebook.md kvz.sps read_kvz.R",
                "file",
                "folder: .answers.csv.tmp .unfinished.csv.tmp codebook.csv codebook.md kvz.sps "
                "read_kvz.R runs.csv",
                "file",
                "folder: .unfinished.csv.tmp answers.csv codebook.csv codebook.md kvz.sps "
                "read_kvz.R runs.csv",
                "file",
                "folder: answers.csv codebook.csv codebook.md kvz.sps read_kvz.R runs.csv "
                "unfinished.csv",
            }));
}

struct SyncCase {
  std::string what;
  std::string program;
  std::vector<std::string> arguments;
  std::string file;                      // an output file there before, relative to the folder
  std::vector<std::string> environment;  // how the syncs fail
  int status;
  std::string message;  // on standard error
  bool oldFileKept;
};

TEST(OutputFiles, AFailedSyncIsReportedAndAFailedFileSyncKeepsTheOldFile) {
  const std::string eio = "KVZ_TEST_FILE_SYNC_ERRNO=" + std::to_string(EIO);
  const SyncCase cases[] = {
      {"page",
       KVZ_REPORT_BINARY,
       {"-o", "out", "NovJan.s%1"},
       "out/NovJan.s-1.html",
       {eio},
       2,
       "out/NovJan.s-1.html: Input/output error",
       true},
      {"csv",
       KVZ_EXPORT_BINARY,
       {"--csv", "out", "."},
       "out/codebook.csv",
       {eio},
       2,
       "out/codebook.csv: Input/output error",
       true},
      {"csv table",
       KVZ_EXPORT_BINARY,
       {"--csv", "out", "."},
       "out/runs.csv",
       {eio, "KVZ_TEST_SYNC_FAILS_AT=5"},
       2,
       "out/runs.csv: Input/output error",
       true},
      {"sav",
       KVZ_EXPORT_BINARY,
       {"--sav", "out/runs.sav", "."},
       "out/runs.sav",
       {eio},
       2,
       "out/runs.sav: Input/output error",
       true},
      {"folder",
       KVZ_REPORT_BINARY,
       {"-o", "out", "NovJan.s%1"},
       "out/NovJan.s-1.html",
       {"KVZ_TEST_FOLDER_SYNC_ERRNO=" + std::to_string(EIO)},
       2,
       "out: Input/output error",
       false},
      {"unsupported",
       KVZ_EXPORT_BINARY,
       {"--csv", "out", "."},
       "out/codebook.csv",
       {"KVZ_TEST_FILE_SYNC_ERRNO=" + std::to_string(EINVAL),
        "KVZ_TEST_FOLDER_SYNC_ERRNO=" + std::to_string(ENOTSUP)},
       0,
       "",
       false},
  };
  for (const SyncCase& c : cases) {
    SCOPED_TRACE(c.what);
    Workspace folder;
    writeStudy(folder);
    folder.makeDirectory("out");
    folder.write(c.file, "what an earlier run wrote\n");
    const ShimmedRun run = runShimmed(folder, c.program, c.arguments, c.environment);
    EXPECT_EQ(run.status, exitedWith(c.status)) << run.errors;
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    EXPECT_EQ(folder.read(c.file) == "what an earlier run wrote\n", c.oldFileKept);
    for (const auto& entry : std::filesystem::directory_iterator(folder.pathOf("out"))) {
      EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp"))
          << entry.path() << " is left";
    }
  }
}

}  // namespace
}  // namespace kvztest
