// kvz-export --pseudonymize, run as the real program on runs that the real kvz made: no name,
// typed date, code, file name, folder path or resume command reaches any file it writes, and
// the pseudonyms are those of the key.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/exit_status.h"
#include "support/program_run.h"
#include "support/questionnaire.h"
#include "support/screens.h"
#include "support/sqlite_file.h"
#include "support/study_folder.h"
#include "support/tool_run.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

const Respondent jan{"Novák", "Jan", "1", "30", "2", "11.1.2000"};
const Respondent eva{"Dvořáková", "Eva", "2", "19", "1", "22.2.2002"};
const Respondent ida{"Malá", "Ida", "2", "50", "2", "13.3.1975"};

// Two complete runs (one without its journal) and one that failed at item 5.
void makeStudy(const Workspace& folder) {
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, jan, studyAnswers(36));
  makeRun(folder, eva, std::string(36, '2'));
  folder.remove("DvoEva.j%2");
  RunOptions options = withoutTerminal(keyedInput("1111", ida));
  options.fakeClock = "2026-01-05 10:00:00";
  ProgramRun run(folder, options);
  EXPECT_EQ(run.wait(), exitedWith(100));
}

// kvz-export --csv and --sqlite into `name` and `name`.sqlite of the output, under `key`, and
// any more outputs given.
ToolRun exportWithKey(const Workspace& output, const std::string& name, const std::string& key,
                      const std::string& folder, const std::vector<std::string>& more = {}) {
  std::vector<std::string> arguments = {"--pseudonymize", output.pathOf(key),
                                        "--csv",          output.pathOf(name),
                                        "--sqlite",       output.pathOf(name + ".sqlite"),
                                        "--station",      "lab-1"};
  arguments.insert(arguments.end(), more.begin(), more.end());
  arguments.push_back(folder);
  return runTool(output.path(), KVZ_EXPORT_BINARY, arguments);
}

// The wall-clock times of the journals in the folder to the minute, as the journal writes them
// and as a table or page would show them.
std::vector<std::string> journalMinutesIn(const Workspace& folder) {
  std::vector<std::string> minutes;
  for (const std::string& name : folder.files()) {
    if (name.find(".j%") == std::string::npos) continue;
    const std::string journal = folder.read(name);
    for (std::size_t line = 0; line < journal.size(); line = journal.find('\n', line) + 1) {
      std::string minute = journal.substr(line, 16);
      minutes.push_back(minute);
      minute[10] = ' ';
      minutes.push_back(minute);
      if (journal.find('\n', line) == std::string::npos) break;
    }
  }
  return minutes;
}

std::set<std::string> pseudonymsIn(const SqliteFile& database) {
  std::set<std::string> names;
  for (const std::string table : {"runs", "unfinished"}) {
    for (const auto& row : database.query("SELECT folder, run FROM " + table, {})) {
      names.insert(row[0]);
      names.insert(row[1]);
    }
  }
  return names;
}

TEST(KvzExportPseudonyms, LeaveNoNameDateCodeOrPathInAnyFile) {
  Workspace folder;
  makeStudy(folder);
  Workspace output;
  const ToolRun run =
      exportWithKey(output, "out", "study.key", folder.path(),
                    {"--sav", output.pathOf("out.sav"), "--dta", output.pathOf("out.dta"), "--xlsx",
                     output.pathOf("out.xlsx")});
  ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;

  const std::string realFolder = std::filesystem::canonical(folder.path()).string();
  std::vector<std::string> secrets = {realFolder, folder.path(), "&& kvz --resume", "lab-1"};
  for (const std::string& minute : journalMinutesIn(folder)) secrets.push_back(minute);
  for (const Respondent* respondent : {&jan, &eva, &ida}) {
    secrets.push_back(respondent->surname);
    secrets.push_back(respondent->firstName);
    secrets.push_back(respondent->date);
  }
  // The codes are the stems of the file names; the names with their extensions too.
  for (const std::string stem : {"NovJan", "DvoEva", "MalIda"}) {
    secrets.push_back(stem);
    secrets.push_back(stem.substr(0, 3));
  }
  std::vector<std::filesystem::path> written;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(output.path())) {
    if (entry.is_regular_file() && entry.path().filename() != "study.key") {
      written.push_back(entry.path());
    }
  }
  // three tables, two codebooks, two loaders, the database, .sav, .dta, .xlsx
  ASSERT_EQ(written.size(), 11u);
  for (const std::filesystem::path& file : written) {
    std::string bytes = output.read(std::filesystem::relative(file, output.path()).string());
    if (file.extension() == ".xlsx") {
      // The workbook's sheets are compressed XML: read through unzip.
      const std::string unzip = programOnPath("unzip");
      if (unzip.empty()) continue;
      const ToolRun sheets = runTool(output.path(), unzip, {"-p", file.string()});
      ASSERT_EQ(sheets.status, exitedWith(0)) << sheets.standardError;
      bytes = sheets.standardOutput;
    }
    for (const std::string& secret : secrets) {
      EXPECT_EQ(bytes.find(secret), std::string::npos) << file << " holds " << secret;
    }
  }

  // Every run is still there, each under a pseudonym of its own, and nothing identifies it.
  const SqliteFile database(output.pathOf("out.sqlite"));
  const auto runs = database.query("SELECT run, folder, code, name, date FROM runs", {});
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_NE(runs[0][0], runs[1][0]);
  EXPECT_EQ(runs[0][1], runs[1][1]);
  for (const auto& row : runs) {
    EXPECT_EQ(row[0].substr(0, 2), "r-");
    EXPECT_EQ(row[0].size(), 34u);
    EXPECT_EQ(row[1].substr(0, 2), "f-");
    EXPECT_EQ((std::vector<std::string>{row[2], row[3], row[4]}),
              (std::vector<std::string>{"", "", ""}));
  }
  EXPECT_EQ(database.query("SELECT resume, name FROM unfinished", {}),
            (std::vector<std::vector<std::string>>{{"", ""}}));
  EXPECT_EQ(database.query("SELECT count(*) FROM answers", {})[0][0], "72");
  EXPECT_EQ(database.query("SELECT count(DISTINCT run) FROM key_events", {})[0][0], "1");
  EXPECT_EQ(database.query("SELECT value FROM meta WHERE key = 'pseudonyms'", {})[0][0], "1");

  // The key file: made on first use, 32 bytes, for its owner alone.
  EXPECT_EQ(output.read("study.key").size(), 32u);
  EXPECT_EQ(std::filesystem::status(output.pathOf("study.key")).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(KvzExportPseudonyms, AreTheSameUnderOneKeyAndOthersUnderAnother) {
  Workspace folder;
  makeStudy(folder);
  Workspace output;
  ASSERT_EQ(exportWithKey(output, "first", "one.key", folder.path()).status, exitedWith(0));
  ASSERT_EQ(exportWithKey(output, "again", "one.key", folder.path()).status, exitedWith(0));
  ASSERT_EQ(exportWithKey(output, "other", "two.key", folder.path()).status, exitedWith(0));

  const std::set<std::string> first = pseudonymsIn(SqliteFile(output.pathOf("first.sqlite")));
  EXPECT_EQ(first.size(), 4u);  // the folder and three runs
  EXPECT_EQ(pseudonymsIn(SqliteFile(output.pathOf("again.sqlite"))), first);
  EXPECT_EQ(output.read("again/runs.csv"), output.read("first/runs.csv"));
  for (const std::string& name : pseudonymsIn(SqliteFile(output.pathOf("other.sqlite")))) {
    EXPECT_EQ(first.count(name), 0u) << name;
  }
  EXPECT_NE(output.read("one.key"), output.read("two.key"));
}

// A database of pseudonyms takes no named runs, and one of named runs no pseudonyms.
TEST(KvzExportPseudonyms, NeverMeetNamedRunsInOneDatabase) {
  Workspace folder;
  makeStudy(folder);
  Workspace output;
  ASSERT_EQ(exportWithKey(output, "out", "one.key", folder.path()).status, exitedWith(0));
  const std::string before = SqliteFile(output.pathOf("out.sqlite")).content();
  const ToolRun named = runTool(output.path(), KVZ_EXPORT_BINARY,
                                {"--sqlite", output.pathOf("out.sqlite"), folder.path()});
  EXPECT_EQ(named.status, exitedWith(2));
  EXPECT_NE(
      named.standardError.find(output.pathOf("out.sqlite") + ": the database holds pseudonyms"),
      std::string::npos)
      << named.standardError;
  EXPECT_EQ(SqliteFile(output.pathOf("out.sqlite")).content(), before);

  ASSERT_EQ(runTool(output.path(), KVZ_EXPORT_BINARY,
                    {"--sqlite", output.pathOf("named.sqlite"), folder.path()})
                .status,
            exitedWith(0));
  const ToolRun keyed = runTool(output.path(), KVZ_EXPORT_BINARY,
                                {"--pseudonymize", output.pathOf("one.key"), "--sqlite",
                                 output.pathOf("named.sqlite"), folder.path()});
  EXPECT_EQ(keyed.status, exitedWith(2));
  EXPECT_NE(keyed.standardError.find("the database holds runs by name"), std::string::npos)
      << keyed.standardError;
}

TEST(KvzExportPseudonyms, RefuseAKeyFileThatHoldsNoKey) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  Workspace output;
  output.write("short.key", "too short");
  const ToolRun run = exportWithKey(output, "out", "short.key", folder.path());
  EXPECT_EQ(run.status, exitedWith(1));
  EXPECT_NE(run.standardError.find(output.pathOf("short.key") + ": not a key file"),
            std::string::npos)
      << run.standardError;
  EXPECT_FALSE(output.exists("out.sqlite"));
}

}  // namespace
}  // namespace kvztest
