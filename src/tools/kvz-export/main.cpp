// kvz-export --csv DIR | --sqlite FILE | --postgresql CONNINFO | --sav FILE | --dta FILE |
// --xlsx FILE [--station NAME] [--norms FILE] [--pseudonymize KEYFILE] [--watch SECONDS]
// FOLDER...: the runs of a study as tables that R, SPSS, PSPP and a spreadsheet read directly,
// with a codebook and the scripts that load them; in an SQLite database, or a PostgreSQL
// database that many stations share, that grows run by run; or as SPSS, Stata and Excel files
// that open at once.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "csv_export.h"
#include "data_files.h"
#include "export_tables.h"
#include "platform/digest.h"
#include "postgresql_export.h"
#include "pseudonyms.h"
#include "results/norms_file.h"
#include "sqlite_export.h"
#include "study/study.h"
#include "study/study_ahead.h"
#include "tools/common/host_name.h"
#include "tools/common/option_value.h"
#include "tools/common/output_files.h"
#include "tools/common/stop_request.h"
#include "tools/common/whole_file.h"

namespace {

constexpr int exitClean = 0;
constexpr int exitUnreadableRuns = 1;
constexpr int exitUsage = 2;  // also for output that cannot be written

// After this long a terminal gets a progress line.
constexpr auto progressDelay = std::chrono::seconds(1);

void writeHelp() {
  std::cout
      << "Usage: kvz-export --csv DIR | --sqlite FILE | --postgresql CONNINFO | --sav FILE |\n"
         "                  --dta FILE | --xlsx FILE [OPTION]... FOLDER...\n"
         "Read every run of kvz in the FOLDERs (the four result files of each run, its\n"
         "journal, and the folder's kvz.cfg with its item and norms files) and write into DIR:\n"
         "runs.csv, answers.csv and unfinished.csv (UTF-8, RFC 4180), codebook.csv and\n"
         "codebook.md, and the loaders read_kvz.R (R) and kvz.sps (SPSS, PSPP); or into the\n"
         "SQLite database FILE: the tables runs, scores, answers, key_events, unfinished,\n"
         "codebook and meta; or into the same tables of a PostgreSQL database. Exporting into\n"
         "a database again adds new runs, replaces the rows of changed runs and marks runs\n"
         "whose files are gone as missing, all or nothing.\n"
         "\n"
         "  --csv DIR                write the tables and their files into DIR (created if\n"
         "                           needed)\n"
         "  --sqlite FILE            write the runs into the SQLite database FILE (created if\n"
         "                           needed)\n"
         "  --postgresql CONNINFO    write the runs into the PostgreSQL database that the libpq\n"
         "                           connection string or URI CONNINFO names (its tables made\n"
         "                           if needed); any number of stations may export into it at\n"
         "                           the same time\n"
         "  --sav FILE               write the runs table as the SPSS system file FILE, with\n"
         "                           variable and value labels\n"
         "  --dta FILE               write the runs table as the Stata file FILE (format 118)\n"
         "  --xlsx FILE              write the tables and the codebook as sheets of the Excel\n"
         "                           workbook FILE\n"
         "  --station NAME           the station column's value (default: the host name)\n"
         "  --norms FILE             also convert the raw scores with the norms file FILE,\n"
         "                           into the columns norm2_A ... norm2_Q4\n"
         "  --pseudonymize KEYFILE   put a pseudonym (HMAC-SHA-256 under the key in KEYFILE,\n"
         "                           made with 32 random bytes if there is no such file) in\n"
         "                           place of every folder and run name; leave out names,\n"
         "                           dates, codes and resume commands\n"
         "  --watch SECONDS          export again every SECONDS seconds until SIGTERM or SIGINT\n"
         "                           (then exit 0); while a database cannot be reached, try\n"
         "                           again after 1, 2, 4 ... seconds, at most 5 minutes\n"
         "  --help          display this help and exit\n"
         "  --version       output version information and exit\n"
         "\n"
         "Faults are reported on standard error as FILE:LINE:COLUMN: error|warning: MESSAGE,\n"
         "followed, for a database, by the counts of runs added, replaced, unchanged and\n"
         "newly missing.\n"
         "Exit status: 0 when every run was read (warnings allowed), 1 when some runs could\n"
         "not be read (they are left out) or a questionnaire file could not be read, 2 for bad\n"
         "usage or output that cannot be written.\n";
}

void writeVersion() {
  std::cout << "kvz-export (kvz) " KVZ_VERSION "\n";
}

int usageError(std::string_view message) {
  std::cerr << "kvz-export: " << message << "\nTry 'kvz-export --help' for more information.\n";
  return exitUsage;
}

std::chrono::steady_clock::time_point exportStart;
bool progressShown = false;    // a progress line is on the terminal, with no line end yet
std::size_t folderNumber = 0;  // the folder being read, from 1
std::size_t folderCount = 0;

void showProgress(std::size_t done, std::size_t total) {
  if (std::chrono::steady_clock::now() - exportStart < progressDelay) return;
  std::cerr << "\rkvz-export: folder " << folderNumber << " of " << folderCount << ": " << done
            << " of " << total << " files read" << std::flush;
  progressShown = true;
}

void endProgressLine() {
  if (progressShown) std::cerr << '\n';
  progressShown = false;
}

// Adds the batch's rows, pseudonyms in place, to tables held for the whole study.
void holdRows(std::vector<Table>& held, const Study& batch, const ExportOptions& options,
              const Pseudonyms* keyed) {
  std::vector<Table> tables = exportTables(batch, options);
  for (std::size_t i = 0; i < tables.size(); ++i) {
    if (keyed != nullptr) keyed->applyToRows(tables[i]);
    held[i].rows.addRows(tables[i].rows);
  }
}

// The issues already reported: an export tried again, or exported again under --watch, reports
// each issue once.
std::set<std::string> reportedIssues;

void writeIssue(const StudyIssue& issue) {
  std::string text = issue.file;
  if (issue.line > 0) text += ':' + std::to_string(issue.line) + ':' + std::to_string(issue.column);
  text += (issue.error ? ": error: " : ": warning: ") + issue.message + '\n';
  if (!reportedIssues.insert(text).second) return;
  endProgressLine();
  std::cerr << text;
}

// The folders, each once, absolute with links resolved (as the study names them).
std::vector<std::string> canonicalFolders(const std::vector<std::filesystem::path>& folders) {
  std::vector<std::string> names;
  for (const std::filesystem::path& folder : folders) {
    std::error_code error;
    const std::string name = std::filesystem::canonical(folder, error).string();
    if (error) continue;
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

// What one export reads and where it writes.
struct ExportJob {
  std::vector<std::filesystem::path> folders;  // as given
  ExportOptions options;
  const Pseudonyms* keyed = nullptr;         // --pseudonymize
  std::optional<std::filesystem::path> csv;  // --csv, absolute
  std::string sqliteFile;                    // --sqlite, "" for none
  std::optional<std::string> postgresql;     // --postgresql ("" for libpq's defaults)
  DataFiles dataFiles;                       // --sav, --dta, --xlsx
};

// Under --watch: a stop was asked between two batches; what was not committed is rolled back.
struct ExportStopped {};
bool watching = false;

void writeCounts(const std::string& name, const DatabaseExportCounts& counts) {
  // Under --watch only a pass that changed something says so.
  if (watching && counts.added + counts.replaced + counts.missing == 0) return;
  std::cerr << "kvz-export: " << name << ": " << counts.added << " runs added, " << counts.replaced
            << " replaced, " << counts.unchanged << " unchanged, " << counts.missing
            << " newly missing\n";
}

// One export into every output given: the exit status, or SqliteError, PostgresqlError or
// ExportStopped.
int exportOnce(const ExportJob& job) {
  exportStart = std::chrono::steady_clock::now();
  progressShown = false;
  folderNumber = 0;
  int unreadableRuns = 0;
  bool unreadableFiles = false;  // a questionnaire file that could not be read (a warning)
  std::optional<CsvExport> csv;
  if (job.csv) csv.emplace(*job.csv, job.options, job.keyed);
  std::optional<SqliteExport> database;
  std::optional<PostgresqlExport> shared;
  if (!job.sqliteFile.empty()) database.emplace(job.sqliteFile, job.options, job.keyed);
  if (job.postgresql) shared.emplace(*job.postgresql, job.options, job.keyed);
  const auto eachDatabase = [&](const auto& step) {
    if (database) step(*database);
    if (shared) step(*shared);
  };
  // The SPSS, Stata and Excel files need the row count before the first row: their tables'
  // rows are held until every folder is read.
  const bool dataFiles = anyDataFile(job.dataFiles);
  std::vector<Table> held = exportTables(Study{}, job.options);
  if (job.keyed != nullptr) {
    for (Table& table : held) job.keyed->applyToColumns(table);
  }
  // Folder by folder and a batch of runs at a time, so that a study of any size needs the
  // memory of a few batches.
  const std::vector<std::string> folders = canonicalFolders(job.folders);
  folderCount = folders.size();
  for (const std::string& folder : folders) {
    ++folderNumber;
    eachDatabase([&](auto& output) { output.beginFolder(folder); });
    const Study study = readStudyAhead(
        {folder}, standardErrorIsTerminal() ? showProgress : nullptr,
        [&](Study& batch) {
          for (const StudyIssue& issue : batch.issues) {
            writeIssue(issue);
            unreadableFiles = unreadableFiles || issue.unreadable;
          }
          if (csv) csv->addRuns(batch);
          if (dataFiles) holdRows(held, batch, job.options, job.keyed);
          eachDatabase([&](auto& output) { output.addRuns(batch); });
          if (watching && stopRequested()) throw ExportStopped{};
        },
        database || shared ? databaseReading : StudyReading{});
    unreadableRuns += study.unreadableRuns;
    eachDatabase([&](auto& output) { output.endFolder(folder); });
  }
  endProgressLine();
  if (csv) csv->finish();
  if (dataFiles) {
    if (const std::string fault = writeDataFiles(held, job.dataFiles); !fault.empty()) {
      throw ExportFileError(fault);
    }
  }
  if (database) database->commit();
  if (shared) shared->commit();
  if (database) writeCounts(job.sqliteFile, database->counts());
  if (shared) writeCounts(shared->name(), shared->counts());
  return unreadableRuns > 0 || unreadableFiles ? exitUnreadableRuns : exitClean;
}

// A serialization failure or a deadlock among stations exporting at once ends the
// transaction the server chose; the export is then run again, a few times, a little later
// each time.
constexpr int exportAttempts = 5;
constexpr std::chrono::milliseconds firstRetryDelay(100);

int exportWithRetries(const ExportJob& job) {
  for (int attempt = 1;; ++attempt) {
    try {
      return exportOnce(job);
    } catch (const PostgresqlError& error) {
      if (!error.retryable() || attempt == exportAttempts) throw;
      std::cerr << "kvz-export: " << error.what() << "; the export is tried again\n";
      waitUnlessStopped(firstRetryDelay * (1 << (attempt - 1)));
    }
  }
}

// While a database cannot be reached, the next try waits twice as long as the last, from
// one second up to five minutes.
constexpr std::chrono::seconds firstReconnectDelay(1);
constexpr std::chrono::seconds longestReconnectDelay(300);

// --watch: the export again and again until a stop is asked, which ends with status 0.
int watch(const ExportJob& job, std::chrono::seconds interval) {
  watching = true;
  catchStopRequests();
  std::chrono::seconds delay = firstReconnectDelay;
  while (!stopRequested()) {
    try {
      if (const int status = exportWithRetries(job); status == exitUsage) return status;
      delay = firstReconnectDelay;
      waitUnlessStopped(interval);
    } catch (const ExportStopped&) {
      break;
    } catch (const SqliteError& error) {
      std::cerr << "kvz-export: " << error.what() << '\n';
      return exitUsage;
    } catch (const ExportFileError& error) {
      std::cerr << "kvz-export: " << error.what() << '\n';
      return exitUsage;
    } catch (const PostgresqlError& error) {
      if (!error.connectionLost) {
        std::cerr << "kvz-export: " << error.what() << '\n';
        return exitUsage;
      }
      std::cerr << "kvz-export: " << error.what() << "; trying again in " << delay.count()
                << " s\n";
      waitUnlessStopped(delay);
      delay = std::min(delay * 2, longestReconnectDelay);
    }
  }
  return exitClean;
}

}  // namespace

int main(int argc, char** argv) {
  std::string outputFolder;
  bool outputGiven = false;
  std::string station;
  bool stationGiven = false;
  std::string databaseFile, normsFile, keyFile;
  bool databaseGiven = false, normsGiven = false, keyGiven = false;
  std::string postgresql, watchText;
  bool postgresqlGiven = false, watchGiven = false;
  DataFiles dataFiles;
  std::vector<std::filesystem::path> folders;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const auto valueOf = [&](std::string_view option, std::string& value) {
      return optionValue(argc, argv, i, option, value);
    };
    if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
      folders.emplace_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help") {
      writeHelp();
      return exitClean;
    } else if (argument == "--version") {
      writeVersion();
      return exitClean;
    } else if (const int found = valueOf("--csv", outputFolder); found != 0) {
      if (found < 0) return usageError("option '--csv' requires an argument");
      outputGiven = true;
    } else if (const int found = valueOf("--station", station); found != 0) {
      if (found < 0) return usageError("option '--station' requires an argument");
      stationGiven = true;
    } else if (const int found = valueOf("--sqlite", databaseFile); found != 0) {
      if (found < 0) return usageError("option '--sqlite' requires an argument");
      databaseGiven = true;
    } else if (const int found = valueOf("--postgresql", postgresql); found != 0) {
      if (found < 0) return usageError("option '--postgresql' requires an argument");
      postgresqlGiven = true;
    } else if (const int found = valueOf("--watch", watchText); found != 0) {
      if (found < 0) return usageError("option '--watch' requires an argument");
      watchGiven = true;
    } else if (const int found = valueOf("--sav", dataFiles.sav); found != 0) {
      if (found < 0) return usageError("option '--sav' requires an argument");
      if (dataFiles.sav.empty()) return usageError("--sav needs a file name");
    } else if (const int found = valueOf("--dta", dataFiles.dta); found != 0) {
      if (found < 0) return usageError("option '--dta' requires an argument");
      if (dataFiles.dta.empty()) return usageError("--dta needs a file name");
    } else if (const int found = valueOf("--xlsx", dataFiles.xlsx); found != 0) {
      if (found < 0) return usageError("option '--xlsx' requires an argument");
      if (dataFiles.xlsx.empty()) return usageError("--xlsx needs a file name");
    } else if (const int found = valueOf("--norms", normsFile); found != 0) {
      if (found < 0) return usageError("option '--norms' requires an argument");
      normsGiven = true;
    } else if (const int found = valueOf("--pseudonymize", keyFile); found != 0) {
      if (found < 0) return usageError("option '--pseudonymize' requires an argument");
      keyGiven = true;
    } else {
      return usageError(
          (argument.starts_with("--") ? "unrecognized option '" : "invalid option '") +
          std::string(argument) + "'");
    }
  }
  if (!outputGiven && !databaseGiven && !postgresqlGiven && !anyDataFile(dataFiles)) {
    return usageError(
        "no output: give --csv DIR, --sqlite FILE, --postgresql CONNINFO, --sav FILE, --dta FILE "
        "or --xlsx FILE");
  }
  if (outputGiven && outputFolder.empty()) return usageError("--csv needs a folder name");
  if (databaseGiven && databaseFile.empty()) return usageError("--sqlite needs a file name");
  if (normsGiven && normsFile.empty()) return usageError("--norms needs a file name");
  if (keyGiven && keyFile.empty()) return usageError("--pseudonymize needs a key file name");
  int watchSeconds = 0;
  if (watchGiven) {
    const auto [end, error] =
        std::from_chars(watchText.data(), watchText.data() + watchText.size(), watchSeconds);
    if (error != std::errc() || end != watchText.data() + watchText.size() || watchSeconds < 1) {
      return usageError("--watch needs a whole number of seconds, at least 1: '" + watchText + "'");
    }
  }
  if (folders.empty()) return usageError("no folder of runs given");
  for (const std::filesystem::path& folder : folders) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
      std::cerr << "kvz-export: " << folder.string() << ": No such directory\n";
      return exitUsage;
    }
  }
  if (!stationGiven) station = hostName();

  ExportOptions options;
  options.station = station;
  SecondNorms secondNorms;
  if (normsGiven) {
    const std::string path = std::filesystem::absolute(normsFile).string();
    std::string bytes;
    WholeFileFault fault;
    if (!readWholeFile(path, bytes, fault)) {
      std::cerr << "kvz-export: " << normsFile << ": the norms file cannot be read: "
                << std::system_category().message(fault.error) << '\n';
      return exitUsage;
    }
    secondNorms.name = std::filesystem::path(normsFile).filename().string();
    secondNorms.digest = std::string(digestOf(bytes).view());
    secondNorms.blocks = normsBlocksOf(bytes);
    options.norms = &secondNorms;
  }
  std::optional<Pseudonyms> pseudonyms;
  if (keyGiven) {
    std::string fault;
    pseudonyms = Pseudonyms::fromKeyFile(keyFile, fault);
    if (!pseudonyms) {
      std::cerr << "kvz-export: " << fault << '\n';
      return exitUsage;
    }
  }

  ExportJob job;
  job.folders = folders;
  job.options = options;
  job.keyed = pseudonyms ? &*pseudonyms : nullptr;
  if (outputGiven) {
    job.csv = std::filesystem::absolute(outputFolder);
    if (const std::string fault = prepareExportFolder(*job.csv); !fault.empty()) {
      std::cerr << "kvz-export: " << fault << '\n';
      return exitUsage;
    }
  }
  if (const std::string fault = checkDataFiles(dataFiles); !fault.empty()) {
    std::cerr << "kvz-export: " << fault << '\n';
    return exitUsage;
  }
  job.dataFiles = dataFiles;
  if (databaseGiven) job.sqliteFile = databaseFile;
  if (postgresqlGiven) job.postgresql = postgresql;
  if (!watchGiven) {
    try {
      return exportWithRetries(job);
    } catch (const SqliteError& error) {
      endProgressLine();
      std::cerr << "kvz-export: " << error.what() << '\n';
    } catch (const ExportFileError& error) {
      endProgressLine();
      std::cerr << "kvz-export: " << error.what() << '\n';
    } catch (const PostgresqlError& error) {
      endProgressLine();
      std::cerr << "kvz-export: " << error.what()
                << (error.duringCommit     ? "; the export may or may not have been stored: export "
                                             "again, which stores each run once"
                    : error.connectionLost ? "; nothing of this export was stored"
                                           : "")
                << '\n';
    }
    return exitUsage;
  }
  return watch(job, std::chrono::seconds(watchSeconds));
}
