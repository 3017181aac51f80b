// kvz-export --csv DIR | --sqlite FILE | --sav FILE | --dta FILE | --xlsx FILE [--station NAME]
// [--norms FILE] [--pseudonymize KEYFILE] FOLDER...: the runs of a study as tables that R, SPSS,
// PSPP and a spreadsheet read directly, with a codebook and the scripts that load them, in an
// SQLite database that grows run by run, or as SPSS, Stata and Excel files that open at once.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "csv_export.h"
#include "data_files.h"
#include "export_tables.h"
#include "platform/digest.h"
#include "platform/host_name.h"
#include "pseudonyms.h"
#include "sqlite_export.h"
#include "study/questionnaire_files.h"
#include "study/study.h"
#include "study/study_ahead.h"
#include "study/study_folder.h"

namespace {

constexpr int exitClean = 0;
constexpr int exitUnreadableRuns = 1;
constexpr int exitUsage = 2;  // also for output that cannot be written

// After this long a terminal gets a progress line.
constexpr auto progressDelay = std::chrono::seconds(1);

void writeHelp() {
  std::cout
      << "Usage: kvz-export --csv DIR | --sqlite FILE | --sav FILE | --dta FILE | --xlsx FILE\n"
         "                  [OPTION]... FOLDER...\n"
         "Read every run of kvz in the FOLDERs (the four result files of each run, its\n"
         "journal, and the folder's kvz.cfg with its item and norms files) and write into DIR:\n"
         "runs.csv, answers.csv and unfinished.csv (UTF-8, RFC 4180), codebook.csv and\n"
         "codebook.md, and the loaders read_kvz.R (R) and kvz.sps (SPSS, PSPP); or into the\n"
         "SQLite database FILE: the tables runs, scores, answers, key_events, unfinished,\n"
         "codebook and meta. Exporting into a database again adds new runs, replaces the rows\n"
         "of changed runs and marks runs whose files are gone as missing, all or nothing.\n"
         "\n"
         "  --csv DIR                write the tables and their files into DIR (created if\n"
         "                           needed)\n"
         "  --sqlite FILE            write the runs into the SQLite database FILE (created if\n"
         "                           needed)\n"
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
         "  --help          display this help and exit\n"
         "  --version       output version information and exit\n"
         "\n"
         "Faults are reported on standard error as FILE:LINE:COLUMN: error|warning: MESSAGE,\n"
         "followed, for a database, by the counts of runs added, replaced, unchanged and\n"
         "newly missing.\n"
         "Exit status: 0 when every run was read (warnings allowed), 1 when some runs could\n"
         "not be read (they are left out), 2 for bad usage or output that cannot be written.\n";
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

void writeIssue(const StudyIssue& issue) {
  endProgressLine();
  std::cerr << issue.file;
  if (issue.line > 0) std::cerr << ':' << issue.line << ':' << issue.column;
  std::cerr << (issue.error ? ": error: " : ": warning: ") << issue.message << '\n';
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

}  // namespace

int main(int argc, char** argv) {
  std::string outputFolder;
  bool outputGiven = false;
  std::string station;
  bool stationGiven = false;
  std::string databaseFile, normsFile, keyFile;
  bool databaseGiven = false, normsGiven = false, keyGiven = false;
  DataFiles dataFiles;
  std::vector<std::filesystem::path> folders;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const auto valueOf = [&](std::string_view option, std::string& value) -> int {
      if (argument.size() > option.size() && argument.substr(0, option.size()) == option &&
          argument[option.size()] == '=') {
        value = std::string(argument.substr(option.size() + 1));
        return 1;
      }
      if (argument != option) return 0;
      if (i + 1 >= argc) return -1;
      value = argv[++i];
      return 1;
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
    } else if (const int found = valueOf("--norms", normsFile); found != 0) {
      if (found < 0) return usageError("option '--norms' requires an argument");
      normsGiven = true;
    } else if (const int found = valueOf("--pseudonymize", keyFile); found != 0) {
      if (found < 0) return usageError("option '--pseudonymize' requires an argument");
      keyGiven = true;
    } else if (const int found = valueOf("--sav", dataFiles.sav); found != 0) {
      if (found < 0) return usageError("option '--sav' requires an argument");
      if (dataFiles.sav.empty()) return usageError("--sav needs a file name");
    } else if (const int found = valueOf("--dta", dataFiles.dta); found != 0) {
      if (found < 0) return usageError("option '--dta' requires an argument");
      if (dataFiles.dta.empty()) return usageError("--dta needs a file name");
    } else if (const int found = valueOf("--xlsx", dataFiles.xlsx); found != 0) {
      if (found < 0) return usageError("option '--xlsx' requires an argument");
      if (dataFiles.xlsx.empty()) return usageError("--xlsx needs a file name");
    } else {
      return usageError(
          (argument.starts_with("--") ? "unrecognized option '" : "invalid option '") +
          std::string(argument) + "'");
    }
  }
  if (!outputGiven && !databaseGiven && !anyDataFile(dataFiles))
    return usageError(
        "no output: give --csv DIR, --sqlite FILE, --sav FILE, --dta FILE or --xlsx FILE");
  if (outputGiven && outputFolder.empty()) return usageError("--csv needs a folder name");
  if (databaseGiven && databaseFile.empty()) return usageError("--sqlite needs a file name");
  if (normsGiven && normsFile.empty()) return usageError("--norms needs a file name");
  if (keyGiven && keyFile.empty()) return usageError("--pseudonymize needs a key file name");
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
    const auto bytes = bytesOf(path);
    const auto blocks = bytes ? readNormsBlocks(path) : std::nullopt;
    if (!blocks) {
      std::cerr << "kvz-export: " << normsFile << ": the norms file cannot be read\n";
      return exitUsage;
    }
    secondNorms.name = std::filesystem::path(normsFile).filename().string();
    secondNorms.digest = std::string(digestOf(*bytes).view());
    secondNorms.blocks = *blocks;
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
  const Pseudonyms* keyed = pseudonyms ? &*pseudonyms : nullptr;

  if (const std::string fault = checkDataFiles(dataFiles); !fault.empty()) {
    std::cerr << "kvz-export: " << fault << '\n';
    return exitUsage;
  }

  exportStart = std::chrono::steady_clock::now();
  int unreadableRuns = 0;
  try {
    // The CSV folder first: a folder that cannot be made leaves no new database behind.
    std::optional<CsvExport> csv;
    if (outputGiven) csv.emplace(std::filesystem::absolute(outputFolder), options, keyed);
    std::optional<SqliteExport> database;
    if (databaseGiven) database.emplace(databaseFile, options, keyed);
    // The SPSS, Stata and Excel files need the row count before the first row: their tables'
    // rows are held until every folder is read.
    std::vector<Table> held = exportTables(Study{}, options);
    if (keyed != nullptr) {
      for (Table& table : held) keyed->applyToColumns(table);
    }
    // Folder by folder and a batch of runs at a time, so that a study of any size needs the
    // memory of one batch.
    const std::vector<std::string> canonical = canonicalFolders(folders);
    folderCount = canonical.size();
    for (const std::string& folder : canonical) {
      ++folderNumber;
      if (database) database->beginFolder(folder);
      const Study study = readStudyAhead(
          {folder}, standardErrorIsTerminal() ? showProgress : nullptr,
          [&](Study& batch) {
            for (const StudyIssue& issue : batch.issues) writeIssue(issue);
            if (csv) csv->addRuns(batch);
            if (anyDataFile(dataFiles)) holdRows(held, batch, options, keyed);
            if (database) database->addRuns(batch);  // takes the runs out of the batch
          },
          database ? databaseReading : StudyReading{});
      unreadableRuns += study.unreadableRuns;
      if (database) database->endFolder(folder);
    }
    endProgressLine();
    if (csv) csv->finish();
    if (anyDataFile(dataFiles)) {
      if (const std::string fault = writeDataFiles(held, dataFiles); !fault.empty()) {
        std::cerr << "kvz-export: " << fault << '\n';
        return exitUsage;
      }
    }
    if (database) {
      database->commit();
      const SqliteExportCounts& counts = database->counts();
      std::cerr << "kvz-export: " << databaseFile << ": " << counts.added << " runs added, "
                << counts.replaced << " replaced, " << counts.unchanged << " unchanged, "
                << counts.missing << " newly missing\n";
    }
  } catch (const SqliteError& error) {
    endProgressLine();
    std::cerr << "kvz-export: " << error.what() << '\n';
    return exitUsage;
  } catch (const ExportFileError& error) {
    endProgressLine();
    std::cerr << "kvz-export: " << error.what() << '\n';
    return exitUsage;
  }
  return unreadableRuns > 0 ? exitUnreadableRuns : exitClean;
}
