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

#include "built_outputs.h"
#include "csv_export.h"
#include "data_files.h"
#include "export_tables.h"
#include "item_columns.h"
#include "item_export.h"
#include "platform/digest.h"
#include "platform/messages.h"
#include "postgresql_export.h"
#include "pseudonyms.h"
#include "results/norms_file.h"
#include "sqlite_export.h"
#include "study/issue_line.h"
#include "study/run_folders.h"
#include "study/study.h"
#include "study/study_ahead.h"
#include "tools/common/command_line.h"
#include "tools/common/host_name.h"
#include "tools/common/output_files.h"
#include "tools/common/stop_request.h"
#include "tools/common/whole_file.h"

namespace {

constexpr int exitClean = 0;
constexpr int exitUnreadableRuns = 1;
constexpr int exitUsage = usageStatus;  // also for output that cannot be written

// After this long a terminal gets a progress line.
constexpr auto progressDelay = std::chrono::seconds(1);

// What an export tells on standard error as it goes.
struct ExportReporting {
  std::chrono::steady_clock::time_point start;
  bool progressShown = false;    // a progress line is on the terminal, with no line end yet
  std::size_t folderNumber = 0;  // the folder being read, from 1
  std::size_t folderCount = 0;
  // The issues already reported: an export tried again, or exported again under --watch,
  // reports each issue once.
  std::set<std::string> reportedIssues;
  // The runs of the last CSV export, so that under --watch only a pass that changed the
  // count says so.
  std::optional<int> lastCsvRuns;
  std::optional<long long> lastItemRuns;  // the same for --items
};

void showProgress(ExportReporting& reporting, std::size_t done, std::size_t total) {
  if (std::chrono::steady_clock::now() - reporting.start < progressDelay) return;
  std::cerr << "\rkvz-export: "
            << filled(
                   translated("folder {1} of {2}: {3} of {4} files read"),
                   {std::to_string(reporting.folderNumber), std::to_string(reporting.folderCount),
                    std::to_string(done), std::to_string(total)})
            << std::flush;
  reporting.progressShown = true;
}

void endProgressLine(ExportReporting& reporting) {
  if (reporting.progressShown) std::cerr << '\n';
  reporting.progressShown = false;
}

void writeIssue(ExportReporting& reporting, const StudyIssue& issue) {
  std::string text = issueLine(issue);
  if (!reporting.reportedIssues.insert(text).second) return;
  endProgressLine(reporting);
  std::cerr << text;
}

// Adds the batch's rows, pseudonyms in place, to the data files' spooled tables.
void holdRows(DataFileRows& held, const Study& batch, const ExportOptions& options,
              const Pseudonyms* keyed) {
  for (Table& table : held.batch) table.rows.clear();
  addExportRows(held.batch, batch, options);
  const RunPseudonyms runs = keyed != nullptr ? keyed->runsOf(batch) : RunPseudonyms();
  if (keyed != nullptr) {
    for (Table& table : held.batch) keyed->applyToRows(table, runs);
  }
  if (const std::string fault = addDataFileRows(held, itemColumnsOf(batch)); !fault.empty()) {
    throw ExportFileError(fault);
  }
}

// The folders, each once, absolute with links resolved (as the study names them); with
// `recursive`, every folder of runs at or beneath each, looked for again at every export (a
// station added under --watch is taken on the next pass).
std::vector<std::string> canonicalFolders(const std::vector<std::filesystem::path>& given,
                                          bool recursive) {
  std::vector<std::filesystem::path> folders;
  for (const std::filesystem::path& folder : given) {
    if (!recursive) {
      folders.push_back(folder);
      continue;
    }
    const std::vector<std::filesystem::path> beneath = runFoldersBeneath(folder);
    folders.insert(folders.end(), beneath.begin(), beneath.end());
  }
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
  bool recursive = false;                      // --recursive: the folders of runs beneath them
  ExportOptions options;
  const Pseudonyms* keyed = nullptr;           // --pseudonymize
  std::optional<std::filesystem::path> csv;    // --csv, absolute
  std::string csvName;                         // --csv as given
  std::optional<std::filesystem::path> items;  // --items, absolute
  std::string itemsName;                       // --items as given
  std::string sqliteFile;                      // --sqlite, "" for none
  std::optional<std::string> postgresql;       // --postgresql ("" for libpq's defaults)
  DataFiles dataFiles;                         // --sav, --dta, --xlsx
  bool watching = false;                       // --watch
  bool verify = false;                         // --verify
};

// Under --watch: a stop was asked between two batches; what was not committed is rolled back.
struct ExportStopped {};

// "NAME: 3 runs added, 1 replaced, 0 unchanged, 0 newly missing" on standard error.
void writeCountLine(const std::string& name, int added, int replaced, int unchanged, int missing) {
  std::cerr << "kvz-export: " << name << ": "
            << filled(
                   translatedCount("{1} runs added, {2} replaced, {3} unchanged, {4} newly missing",
                                   "{1} runs added, {2} replaced, {3} unchanged, {4} newly missing",
                                   static_cast<unsigned long>(added)),
                   {std::to_string(added), std::to_string(replaced), std::to_string(unchanged),
                    std::to_string(missing)})
            << '\n';
}

// "DIR: 300 runs analysed, 0 left out" on standard error, for --items; under --watch only
// when the count changed.
void writeItemAnalysisLine(const ExportJob& job, ExportReporting& reporting,
                           const ItemAnalysis& analysis) {
  long long analysed = 0;
  for (const ItemFileSums& file : analysis.files) analysed += file.runs;
  const long long counted = analysed + analysis.runsLeftOut;
  if (job.watching && reporting.lastItemRuns == counted) return;
  reporting.lastItemRuns = counted;
  const std::string& name = job.itemsName;
  std::cerr << "kvz-export: " << name << ": "
            << filled(translatedCount("{1} run analysed, {2} left out (the score of an item "
                                      "cannot be told)",
                                      "{1} runs analysed, {2} left out (the score of an item "
                                      "cannot be told)",
                                      static_cast<unsigned long>(analysed)),
                      {std::to_string(analysed), std::to_string(analysis.runsLeftOut)})
            << '\n';
}

void writeCounts(const ExportJob& job, const std::string& name,
                 const DatabaseExportCounts& counts) {
  // Under --watch only a pass that changed something says so.
  if (job.watching && counts.added + counts.replaced + counts.missing == 0) return;
  writeCountLine(name, counts.added, counts.replaced, counts.unchanged, counts.missing);
}

// What a database export has to say beside its counts, on standard error.
void tellMessages(ExportReporting& reporting, DatabaseExport& output) {
  for (const std::string& message : output.takeMessages()) {
    endProgressLine(reporting);
    std::cerr << "kvz-export: " << message << '\n';
  }
}

// One export into every output given: the exit status, or SqliteError, PostgresqlError or
// ExportStopped.
int exportOnce(const ExportJob& job, ExportReporting& reporting) {
  // The folders that the CSV tables and the data files go into, locked till the export ends.
  std::vector<std::filesystem::path> outputFolders;
  if (job.csv) outputFolders.push_back(*job.csv);
  if (job.items) outputFolders.push_back(*job.items);
  for (const std::string& file : {job.dataFiles.sav, job.dataFiles.dta, job.dataFiles.xlsx}) {
    if (!file.empty()) outputFolders.push_back(std::filesystem::absolute(file).parent_path());
  }
  OutputFolderLock lock;
  if (std::string fault = lockOutputFolders(outputFolders, "kvz-export", lock); !fault.empty()) {
    throw ExportFileError(fault);
  }
  reporting.start = std::chrono::steady_clock::now();
  reporting.progressShown = false;
  reporting.folderNumber = 0;
  int unreadableRuns = 0;
  bool unreadableFiles = false;  // a questionnaire file that could not be read (a warning)
  std::optional<CsvExport> csv;
  int csvRuns = 0;  // the complete runs written into the CSV tables
  if (job.csv) csv.emplace(*job.csv, job.options, job.keyed);
  std::optional<ItemAnalysis> items;  // --items: the sums, run by run
  if (job.items) items.emplace();
  std::optional<SqliteExport> database;
  std::optional<PostgresqlExport> shared;
  if (!job.sqliteFile.empty()) database.emplace(job.sqliteFile, job.options, job.keyed);
  if (job.postgresql) shared.emplace(*job.postgresql, job.options, job.keyed);
  const auto eachDatabase = [&](const auto& step) {
    if (database) step(*database);
    if (shared) step(*shared);
  };
  eachDatabase([&](auto& output) {
    tellMessages(reporting, output);
    if (job.verify) output.readEveryRun();
  });
  // The SPSS, Stata and Excel files need the row count and the values' ranges before the
  // first row: their tables' rows are spooled beside them until every folder is read.
  const bool dataFiles = anyDataFile(job.dataFiles);
  std::optional<DataFileRows> held;
  if (dataFiles) {
    std::vector<Table> described = exportTables(Study{}, job.options);
    if (job.keyed != nullptr) {
      for (Table& table : described) job.keyed->applyToColumns(table);
    }
    std::string fault;
    held = beginDataFileRows(described, job.dataFiles, fault);
    if (!fault.empty()) throw ExportFileError(fault);
  }
  // Folder by folder and a batch of runs at a time, so that a study of any size needs the
  // memory of a few batches.
  const std::vector<std::string> folders = canonicalFolders(job.folders, job.recursive);
  reporting.folderCount = folders.size();
  const StudyProgress progress = [&](std::size_t done, std::size_t total) {
    showProgress(reporting, done, total);
  };
  // Alone, the databases read only the runs whose files are not those they know; the CSV
  // tables, the data files and the item analysis are made whole, from every run.
  StudyReading reading = database || shared ? databaseReading : StudyReading{};
  if ((database || shared) && !csv && !dataFiles && !items) {
    reading.known = [&](const std::string& folder, const std::string& run,
                        const std::string& facts) {
      return (!database || database->knows(folder, run, facts)) &&
             (!shared || shared->knows(folder, run, facts));
    };
  }
  for (const std::string& folder : folders) {
    ++reporting.folderNumber;
    eachDatabase([&](auto& output) { output.beginFolder(folder); });
    const Study study = readStudyAhead(
        {folder}, standardErrorIsTerminal() ? progress : nullptr,
        [&](Study& batch) {
          for (const StudyIssue& issue : batch.issues) {
            // Under pseudonyms standard error names no real folder, run or respondent.
            writeIssue(reporting, job.keyed != nullptr
                                      ? pseudonymousIssue(issue, *job.keyed, job.options.station)
                                      : issue);
            unreadableFiles = unreadableFiles || issue.unreadable;
          }
          if (csv) {
            csv->addRuns(batch);
            csvRuns += static_cast<int>(batch.runs.size());
          }
          if (held) holdRows(*held, batch, job.options, job.keyed);
          if (items) {
            for (const StudyRun& run : batch.runs) addToItemAnalysis(*items, run);
          }
          eachDatabase([&](auto& output) {
            output.addRuns(batch);
            tellMessages(reporting, output);
          });
          if (job.watching && stopRequested()) throw ExportStopped{};
        },
        reading);
    unreadableRuns += study.unreadableRuns;
    eachDatabase([&](auto& output) { output.endFolder(folder); });
  }
  endProgressLine(reporting);
  if (csv) csv->finish();
  if (items) {
    if (const std::string fault = writeItemAnalysis(*job.items, *items); !fault.empty()) {
      throw ExportFileError(fault);
    }
    writeItemAnalysisLine(job, reporting, *items);
  }
  if (held) {
    if (const std::string fault = writeDataFiles(*held, job.dataFiles); !fault.empty()) {
      throw ExportFileError(fault);
    }
  }
  if (database) database->commit();
  if (shared) shared->commit();
  // The CSV tables are written anew: every run in them counts as added.
  if (csv && !(job.watching && reporting.lastCsvRuns == csvRuns)) {
    writeCountLine(job.csvName, csvRuns, 0, 0, 0);
  }
  if (csv) reporting.lastCsvRuns = csvRuns;
  if (database) writeCounts(job, job.sqliteFile, database->counts());
  if (shared) writeCounts(job, shared->name(), shared->counts());
  return unreadableRuns > 0 || unreadableFiles ? exitUnreadableRuns : exitClean;
}

// A serialization failure or a deadlock among stations exporting at once ends the
// transaction the server chose; the export is then run again, a few times, a little later
// each time.
constexpr int exportAttempts = 5;
constexpr std::chrono::milliseconds firstRetryDelay(100);

int exportWithRetries(const ExportJob& job, ExportReporting& reporting) {
  for (int attempt = 1;; ++attempt) {
    try {
      return exportOnce(job, reporting);
    } catch (const PostgresqlError& error) {
      if (!error.retryable() || attempt == exportAttempts) throw;
      std::cerr << "kvz-export: " << error.what() << translated("; the export is tried again")
                << '\n';
      waitUnlessStopped(firstRetryDelay * (1 << (attempt - 1)));
    }
  }
}

// While a database cannot be reached, the next try waits twice as long as the last, from
// one second up to five minutes.
constexpr std::chrono::seconds firstReconnectDelay(1);
constexpr std::chrono::seconds longestReconnectDelay(300);

// --watch: the export again and again until a stop is asked, which ends with status 0.
int watch(const ExportJob& job, std::chrono::seconds interval, ExportReporting& reporting) {
  catchStopRequests();
  std::chrono::seconds delay = firstReconnectDelay;
  while (!stopRequested()) {
    try {
      if (const int status = exportWithRetries(job, reporting); status == exitUsage) return status;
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
      std::cerr << "kvz-export: " << error.what()
                << filled(translated("; trying again in {1} s"), {std::to_string(delay.count())})
                << '\n';
      waitUnlessStopped(delay);
      delay = std::min(delay * 2, longestReconnectDelay);
    }
  }
  return exitClean;
}

// What the command line asks for: each option's value as given, and the folders.
struct ExportCommand {
  std::optional<std::string> csv, sqlite, postgresql, sav, dta, xlsx, items;
  std::optional<std::string> station, norms, keyFile, watch;
  bool recursive = false, verify = false;
  std::vector<std::string> folders;
};

// The norms file of --norms, read for the second conversion; false after reporting why not.
bool readSecondNorms(const std::string& normsFile, SecondNorms& secondNorms) {
  const std::string path = std::filesystem::absolute(normsFile).string();
  std::string bytes, fault;
  if (!readNormsFile(path, bytes, fault)) {
    std::cerr << "kvz-export: " << normsFile << ": " << fault << '\n';
    return false;
  }
  secondNorms.name = std::filesystem::path(normsFile).filename().string();
  secondNorms.digest = std::string(digestOf(bytes).view());
  secondNorms.blocks = normsBlocksOf(bytes);
  return true;
}

// The export the command asks for, once or under --watch: its exit status.
int exportAsAsked(const ExportCommand& command, const CommandLine& line) {
  DataFiles dataFiles;
  dataFiles.sav = command.sav.value_or("");
  dataFiles.dta = command.dta.value_or("");
  dataFiles.xlsx = command.xlsx.value_or("");
  if (!command.csv && !command.sqlite && !command.postgresql && !anyDataFile(dataFiles) &&
      !command.items) {
    return usageError(line, translated("no output: give --csv DIR, --sqlite FILE, --postgresql "
                                       "CONNINFO, --sav FILE, --dta FILE, --xlsx FILE or "
                                       "--items DIR"));
  }
  int watchSeconds = 0;
  if (command.watch) {
    const std::string& text = *command.watch;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), watchSeconds);
    if (error != std::errc() || end != text.data() + text.size() || watchSeconds < 1) {
      return usageError(
          line,
          filled(translated("--watch needs a whole number of seconds, at least 1: '{1}'"), {text}));
    }
  }
  if (command.folders.empty()) return usageError(line, translated("no folder of runs given"));
  const std::string station = command.station ? *command.station : hostName();
  // The key comes first: under pseudonyms even a folder refused is named by its pseudonym.
  std::optional<Pseudonyms> pseudonyms;
  if (command.keyFile) {
    std::string fault;
    std::string warning;
    pseudonyms = Pseudonyms::fromKeyFile(*command.keyFile, fault, warning);
    if (!warning.empty()) std::cerr << "kvz-export: warning: " << warning << '\n';
    if (!pseudonyms) {
      // A key file refused is an input not read, as a run's file is: nothing is written.
      std::cerr << "kvz-export: " << fault << '\n';
      return exitUnreadableRuns;
    }
  }
  const PathNaming naming =
      pseudonyms ? pseudonymousPathNaming(*pseudonyms, station, command.folders, true)
                 : PathNaming{};
  for (const std::string& folder : command.folders) {
    const std::string shown = naming ? naming(folder, folder) : folder;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
      std::cerr << "kvz-export: " << shown << ": " << translated("No such directory") << '\n';
      return exitUsage;
    }
    // A folder above the stations' would give no run, silently: it is refused, with the
    // folders beneath it that hold runs, before any output is made.
    if (command.recursive) {
      if (runFoldersBeneath(folder).empty()) {
        std::cerr << "kvz-export: " << shown << ": "
                  << translated("no folder at or beneath it holds kvz.cfg or a run's file") << '\n';
        return exitUnreadableRuns;
      }
    } else if (const std::string fault = notRunFolderMessage(folder, folder, "--recursive", naming);
               !fault.empty()) {
      std::cerr << "kvz-export: " << fault << '\n';
      return exitUnreadableRuns;
    }
  }

  ExportJob job;
  job.folders.assign(command.folders.begin(), command.folders.end());
  job.recursive = command.recursive;
  job.options.station = station;
  SecondNorms secondNorms;
  if (command.norms) {
    // A norms file that cannot be read is a questionnaire file not read: status 1.
    if (!readSecondNorms(*command.norms, secondNorms)) return exitUnreadableRuns;
    job.options.norms = &secondNorms;
  }
  if (pseudonyms) job.keyed = &*pseudonyms;
  if (command.csv) {
    job.csv = std::filesystem::absolute(*command.csv);
    job.csvName = *command.csv;
    if (const std::string fault = prepareExportFolder(*job.csv); !fault.empty()) {
      std::cerr << "kvz-export: " << fault << '\n';
      return exitUsage;
    }
  }
  if (command.items) {
    job.items = std::filesystem::absolute(*command.items);
    job.itemsName = *command.items;
    if (const std::string fault = prepareExportFolder(*job.items); !fault.empty()) {
      std::cerr << "kvz-export: " << fault << '\n';
      return exitUsage;
    }
  }
  if (const std::string fault = checkDataFiles(dataFiles); !fault.empty()) {
    std::cerr << "kvz-export: " << fault << '\n';
    return exitUsage;
  }
  job.dataFiles = dataFiles;
  job.sqliteFile = command.sqlite.value_or("");
  job.postgresql = command.postgresql;
  job.watching = command.watch.has_value();
  job.verify = command.verify;
  if (job.verify && !command.sqlite && !command.postgresql) {
    return usageError(line, translated("--verify is for --sqlite and --postgresql"));
  }
  ExportReporting reporting;
  if (job.watching) return watch(job, std::chrono::seconds(watchSeconds), reporting);
  try {
    return exportWithRetries(job, reporting);
  } catch (const SqliteError& error) {
    endProgressLine(reporting);
    std::cerr << "kvz-export: " << error.what() << '\n';
  } catch (const ExportFileError& error) {
    endProgressLine(reporting);
    std::cerr << "kvz-export: " << error.what() << '\n';
  } catch (const PostgresqlError& error) {
    endProgressLine(reporting);
    std::cerr << "kvz-export: " << error.what()
              << (error.duringCommit ? translated("; the export may or may not have been stored: "
                                                  "export again, which stores each run once")
                  : error.connectionLost ? translated("; nothing of this export was stored")
                                         : "")
              << '\n';
  }
  return exitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  startMessages();
  ExportCommand command;
  const CommandOption optionTable[] = {
      {.name = "--csv",
       .argument = "DIR",
       .help = translatable("write the tables and their files into DIR (created if\n"
                            "needed)"),
       .value = &command.csv,
       .whenEmpty = translatable("--csv needs a folder name")},
      {.name = "--sqlite",
       .argument = "FILE",
       .help = translatable("write the runs into the SQLite database FILE (created if\n"
                            "needed)"),
       .value = &command.sqlite,
       .whenEmpty = translatable("--sqlite needs a file name")},
      {.name = "--postgresql",
       .argument = "CONNINFO",
       .help = translatable("write the runs into the PostgreSQL database that the libpq\n"
                            "connection string or URI CONNINFO names (its tables made\n"
                            "if needed); any number of stations may export into it at\n"
                            "the same time"),
       .value = &command.postgresql,
       .notBuilt = withoutPostgresql},
      {.name = "--verify",
       .help = translatable("read every run again and compare it with the database's,\n"
                            "not only the runs whose files' size, times or inode\n"
                            "changed"),
       .flag = &command.verify},
      {.name = "--sav",
       .argument = "FILE",
       .help = translatable("write the runs table as the SPSS system file FILE, with\n"
                            "variable and value labels"),
       .value = &command.sav,
       .whenEmpty = translatable("--sav needs a file name"),
       .notBuilt = withoutReadStat},
      {.name = "--dta",
       .argument = "FILE",
       .help = translatable("write the runs table as the Stata file FILE (format 118)"),
       .value = &command.dta,
       .whenEmpty = translatable("--dta needs a file name"),
       .notBuilt = withoutReadStat},
      {.name = "--xlsx",
       .argument = "FILE",
       .help = translatable("write the tables and the codebook as sheets of the Excel\n"
                            "workbook FILE"),
       .value = &command.xlsx,
       .whenEmpty = translatable("--xlsx needs a file name"),
       .notBuilt = withoutWorkbook},
      {.name = "--items",
       .argument = "DIR",
       .help = translatable("write the item analysis into DIR: item_stats.csv (each\n"
                            "item's answers, score, corrected item-scale correlation,\n"
                            "alpha without it, median time), scale_stats.csv (each\n"
                            "scale's mean and SD, also by gender and age group,\n"
                            "Cronbach's alpha with Feldt's interval (95 %)) and\n"
                            "item_codebook.csv and .md; each item file apart"),
       .value = &command.items,
       .whenEmpty = translatable("--items needs a folder name")},
      {.name = "--station",
       .argument = "NAME",
       .help = translatable("the station column's value (default: the host name)"),
       .value = &command.station},
      {.name = "--norms",
       .argument = "FILE",
       .help = translatable("also convert the raw scores with the norms file FILE,\n"
                            "into the columns norm2_A ... norm2_Q4"),
       .value = &command.norms,
       .whenEmpty = translatable("--norms needs a file name")},
      {.name = "--pseudonymize",
       .argument = "KEYFILE",
       .help = translatable("put a pseudonym (HMAC-SHA-256 under the key in KEYFILE,\n"
                            "made with 32 random bytes if there is no such file) in\n"
                            "place of every folder and run name; leave out names,\n"
                            "dates, codes and resume commands"),
       .value = &command.keyFile,
       .whenEmpty = translatable("--pseudonymize needs a key file name")},
      {.name = "--recursive",
       .shortName = "-r",
       .help = translatable("also read every folder beneath each FOLDER that holds\n"
                            "kvz.cfg or a run's file (a folder that holds the\n"
                            "stations' folders)"),
       .flag = &command.recursive},
      {.name = "--watch",
       .argument = "SECONDS",
       .help = translatable("export again every SECONDS seconds until SIGTERM or SIGINT\n"
                            "(then exit 0); while a database cannot be reached, try\n"
                            "again after 1, 2, 4 ... seconds, at most 5 minutes"),
       .value = &command.watch},
  };
  const CommandLine line{
      .program = "kvz-export",
      .version = KVZ_VERSION,
      .synopsis = translatable(
          "Usage: kvz-export --csv DIR | --sqlite FILE | --postgresql CONNINFO | --sav FILE |\n"
          "                  --dta FILE | --xlsx FILE | --items DIR [OPTION]... FOLDER...\n"
          "Read every run of kvz in the FOLDERs (the four result files of each run, its\n"
          "journal, and the folder's kvz.cfg with its item and norms files) and write into DIR:\n"
          "runs.csv, answers.csv and unfinished.csv (UTF-8, RFC 4180), codebook.csv and\n"
          "codebook.md, and the loaders read_kvz.R (R) and kvz.sps (SPSS, PSPP); or into the\n"
          "SQLite database FILE: the tables runs, scores, answers, key_events, unfinished,\n"
          "codebook and meta; or into the same tables of a PostgreSQL database. Exporting into\n"
          "a database again adds new runs, replaces the rows of changed runs and marks runs\n"
          "whose files are gone as missing, all or nothing. A FOLDER must hold kvz.cfg or a\n"
          "run's file (a station's folder with no run yet holds kvz.cfg); give --recursive for\n"
          "a folder that holds the stations' folders.\n"
          "\n"),
      .options = optionTable,
      .epilogue = translatable(
          "\n"
          "Faults are reported on standard error as FILE:LINE:COLUMN: error|warning: MESSAGE,\n"
          "followed, for every output but --sav, --dta and --xlsx, by the counts of runs added,\n"
          "replaced, unchanged and newly missing (the CSV tables are written anew: their runs\n"
          "count as added).\n"
          "Exit status: 0 when every run was read (warnings allowed), 1 when some runs could\n"
          "not be read (they are left out), a questionnaire file could not be read or a FOLDER\n"
          "holds no runs (nothing is then written), 2 for bad usage or output that cannot be\n"
          "written.\n"),
      .helpColumn = 27,
  };
  if (const std::optional<int> status = parseCommandLine(line, argc, argv, command.folders)) {
    return *status;
  }
  return exportAsAsked(command, line);
}
