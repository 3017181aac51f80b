// The tools' output files, written by the real kvz-report and kvz-export with the sync failure
// shim preloaded: each file is synced under its temporary name, renamed into place, and its
// folder synced; a sync that fails is reported, naming the file, and leaves the old file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/program_run.h"
#include "support/study_folder.h"
#include "support/texts.h"
#include "support/tool_run.h"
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
  // Each temporary name has a part of its own (the process and a random part): shown without.
  const std::regex ownPart(R"(\.[0-9]+\.[0-9a-f]{8}\.tmp)");
  if (logFolder.exists("syncs")) {
    for (const std::string& line : splitLines(logFolder.read("syncs"), "\n")) {
      result.syncs.push_back(std::regex_replace(line, ownPart, ".tmp"));
    }
  }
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
    std::string earlier = "what an earlier run wrote\n";
    if (std::string(c.program) == KVZ_REPORT_BINARY) {
      // A page is replaced only by a page of its own run: the earlier one is of this run.
      const ToolRun first = runTool(folder.path(), c.program, c.arguments);
      ASSERT_EQ(first.status, exitedWith(0)) << first.standardError;
      earlier = folder.read(c.file) + "<!-- an earlier page -->\n";
    }
    folder.write(c.file, earlier);
    const ShimmedRun run = runShimmed(folder, c.program, c.arguments, c.environment);
    EXPECT_EQ(run.status, exitedWith(c.status)) << run.errors;
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    EXPECT_EQ(folder.read(c.file) == earlier, c.oldFileKept);
    for (const auto& entry : std::filesystem::directory_iterator(folder.pathOf("out"))) {
      EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp"))
          << entry.path() << " is left";
    }
  }
}

// `program` with `arguments` in `folder`, started and left running.
RunOptions toolOptions(const std::string& program, const std::vector<std::string>& arguments) {
  RunOptions options = withoutTerminal("", Input::devNull);
  options.program = program;
  options.arguments = arguments;
  options.timeout = std::chrono::seconds(60);
  return options;
}

// Waits until the run's standard error holds `text` (or the run ends).
bool waitForError(ProgramRun& run, const std::string& text) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (run.errorOutput().find(text) == std::string::npos) {
    if (run.ended() || std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

const char* const tableNames[] = {"runs.csv", "answers.csv", "unfinished.csv"};

TEST(OutputFiles, TwoExportsIntoOneFolderTakeTurnsAndEachTableComesWholeFromOne) {
  // Two studies of different runs, each exported alone for the tables it gives.
  Workspace one;
  writeStudy(one);
  Workspace two;
  writeStudyQuestionnaire(two, 36);
  makeRun(two, {"Dvořák", "Petr", "1", "40", "3", "2.2.1990"}, studyAnswers(36));
  makeRun(two, {"Malá", "Eva", "2", "25", "1", "3.3.1995"}, studyAnswers(36));
  std::vector<std::vector<std::string>> alone;
  for (const Workspace* study : {&one, &two}) {
    ProgramRun run(*study, toolOptions(KVZ_EXPORT_BINARY, {"--csv", "alone", "."}));
    ASSERT_EQ(run.wait(), exitedWith(0)) << run.errorOutput();
    std::vector<std::string> tables;
    for (const char* name : tableNames) tables.push_back(study->read(std::string("alone/") + name));
    alone.push_back(tables);
  }
  ASSERT_NE(alone[0][0], alone[1][0]);

  // The folder is held as an export holds it, so that both exports find it taken and wait.
  Workspace shared;
  shared.makeDirectory("out");
  const std::string out = shared.pathOf("out");
  const int held = ::open(out.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  ProgramRun first(one, toolOptions(KVZ_EXPORT_BINARY, {"--csv", out, "."}));
  ProgramRun second(two, toolOptions(KVZ_EXPORT_BINARY, {"--csv", out, "."}));
  const std::string waiting = "another export is writing into this folder; waiting for it to end";
  EXPECT_TRUE(waitForError(first, waiting)) << first.errorOutput();
  EXPECT_TRUE(waitForError(second, waiting)) << second.errorOutput();
  ::close(held);
  EXPECT_EQ(first.wait(), exitedWith(0)) << first.errorOutput();
  EXPECT_EQ(second.wait(), exitedWith(0)) << second.errorOutput();
  // The message is said once, naming the folder.
  for (ProgramRun* run : {&first, &second}) {
    const std::string& errors = run->errorOutput();
    EXPECT_EQ(errors.find(waiting), errors.rfind(waiting)) << errors;
    EXPECT_NE(errors.find("kvz-export: " + out + ": "), std::string::npos) << errors;
  }

  std::vector<std::string> found;
  for (const char* name : tableNames) found.push_back(shared.read(std::string("out/") + name));
  EXPECT_TRUE(found == alone[0] || found == alone[1]) << found[0];
  for (const auto& entry : std::filesystem::directory_iterator(out)) {
    EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path() << " is left";
  }
}

TEST(OutputFiles, ALinkPlantedAtANameAnOutputMayTakeIsNeverFollowed) {
  Workspace folder;
  writeStudy(folder);
  folder.makeDirectory("out");
  Workspace elsewhere;
  elsewhere.write("victim", "not to be written\n");
  const std::string victim = elsewhere.pathOf("victim");
  // Every name an output file has had or takes on its way: fixed temporary names, the names
  // with this system's pattern, and the final names.
  std::vector<std::string> planted;
  for (const std::string name :
       {"runs.csv", "answers.csv", "unfinished.csv", "codebook.csv", "codebook.md", "read_kvz.R",
        "kvz.sps", "r.sav", "r.dta", "r.xlsx", "NovJan.s-1.html"}) {
    planted.push_back("out/." + name + ".tmp");
    planted.push_back("out/." + name + ".cut.tmp");
    planted.push_back("out/." + name + ".1.00000000.tmp");
  }
  for (const std::string& name : planted) {
    std::filesystem::create_symlink(victim, folder.pathOf(name));
  }
  std::filesystem::create_symlink(victim, folder.pathOf("out/runs.csv"));
  std::filesystem::create_symlink(victim, folder.pathOf("out/r.sav"));

  const std::vector<std::vector<std::string>> commands = {
      {KVZ_EXPORT_BINARY, "--csv", "out", "--sav", "out/r.sav", "--dta", "out/r.dta", "--xlsx",
       "out/r.xlsx", "."},
      {KVZ_REPORT_BINARY, "-o", "out", "NovJan.s%1"}};
  for (const std::vector<std::string>& command : commands) {
    ProgramRun run(folder, toolOptions(command[0], {command.begin() + 1, command.end()}));
    EXPECT_EQ(run.wait(), exitedWith(0)) << run.errorOutput();
  }
  EXPECT_EQ(elsewhere.read("victim"), "not to be written\n");
  for (const std::string& name : planted) {
    EXPECT_TRUE(std::filesystem::is_symlink(folder.pathOf(name))) << name;
  }
  // A link at a final name is replaced by the file, not written through.
  for (const std::string name : {"runs.csv", "r.sav", "r.dta", "r.xlsx", "NovJan.s-1.html"}) {
    EXPECT_FALSE(std::filesystem::is_symlink(folder.pathOf("out/" + name))) << name;
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.pathOf("out/" + name))) << name;
  }
}

}  // namespace
}  // namespace kvztest
