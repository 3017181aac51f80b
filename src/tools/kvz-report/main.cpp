// kvz-report [OPTION]... -o DIR RUN...: a printable profile of each run (one self-contained
// HTML page, and with --pdf a PDF), or with --study one overview page of all the runs.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "browser_print.h"
#include "platform/messages.h"
#include "run_page.h"
#include "run_selection.h"
#include "study/issue_line.h"
#include "study/pseudonym_key.h"
#include "study_page.h"
#include "tools/common/command_line.h"
#include "tools/common/host_name.h"
#include "tools/common/output_files.h"
#include "tools/common/spool_file.h"

namespace {

constexpr int exitClean = 0;
constexpr int exitUnreadableRuns = 1;
constexpr int exitUsage = usageStatus;  // also for pages that cannot be written, and --pdf
                                        // without browser

void writeIssue(const StudyIssue& issue) {
  std::cerr << issueLine(issue);
}

// Writes the page under a temporary name and renames it into place, so that a page is never
// left cut short; "" on success, else the reason.
std::string writePage(const std::filesystem::path& file, const std::string& bytes) {
  return writeExportFile(file.parent_path(), file.filename().string(), bytes);
}

// Prints the page to a PDF in a private folder beside it, then renames the PDF into place, so
// that the browser writes no name another could have planted a link at; "" or the reason.
std::string printPdfInPlace(const std::string& browser, const std::filesystem::path& page,
                            const std::filesystem::path& pdfFile) {
  const std::filesystem::path folder = privateFolderBeside(pdfFile);
  if (folder.empty()) return translated("cannot be written");
  const std::filesystem::path printed = folder / pdfFile.filename();
  std::string fault = printToPdf(browser, page.string(), printed.string());
  if (fault.empty()) fault = moveIntoPlace(printed, pdfFile);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return fault;
}

// The study page's runs table is kept in memory up to about this many bytes at a time.
constexpr std::size_t studyRowsHeld = std::size_t{1} << 20;

// Writes the study page under a temporary name, its runs table's rows from the spool and the
// tally, and renames it into place; "" on success, else the reason.
std::string writeStudyPage(const std::filesystem::path& file, const StudyTally& tally,
                           SpoolFile& rows, const PageOptions& options) {
  const std::string fault = file.string() + ": " + translated("cannot be written");
  if (!rows.fault().empty()) return rows.fault();
  const std::filesystem::path temporary = temporaryBeside(file);
  std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
  out << studyPageHead(tally, options);
  rows.rewind();
  std::string piece(studyRowsHeld, '\0');
  while (const std::size_t count = rows.read(piece.data(), piece.size())) {
    out.write(piece.data(), static_cast<std::streamsize>(count));
  }
  out << tally.rows << studyPageTail(options);
  out.close();
  if (!out || !rows.fault().empty()) {
    discardTemporary(temporary);
    return rows.fault().empty() ? fault : rows.fault();
  }
  return putInPlace(temporary, file);
}

// The page's name, made free among the names of this report: a second run of the same name
// (from another folder) gets ".2" before ".html", and so on.
std::string freeName(const std::string& name, std::set<std::string>& taken) {
  std::string candidate = name;
  const std::string stem = name.substr(0, name.size() - std::string_view(".html").size());
  for (int number = 2; !taken.insert(candidate).second; ++number) {
    candidate = stem + "." + std::to_string(number) + ".html";
  }
  return candidate;
}

// What the command line asks for: each option's value as given, and the runs.
struct ReportCommand {
  std::optional<std::string> outputFolder, language, keyFile, station;
  bool pdf = false, study = false, recursive = false;
  std::vector<std::string> runArguments;  // answer files and folders
};

// The pages the command asks for: the exit status.
int reportAsAsked(const ReportCommand& command, const CommandLine& line) {
  if (!command.outputFolder) return usageError(line, translated("no output folder: give -o DIR"));
  if (command.language && *command.language != "cs" && *command.language != "en") {
    return usageError(line,
                      filled(translated("--lang takes cs or en, not '{1}'"), {*command.language}));
  }
  if (command.runArguments.empty()) {
    return usageError(line, translated("no run given: name answer files or folders"));
  }

  // The key comes first: under pseudonyms even a path refused is named by its pseudonym.
  std::optional<PseudonymKey> key;
  std::string station;  // the pseudonyms' station
  if (command.keyFile) {
    std::string fault;
    std::string warning;
    key = PseudonymKey::fromKeyFile(*command.keyFile, fault, warning);
    if (!warning.empty()) std::cerr << "kvz-report: warning: " << warning << '\n';
    if (!key) {
      // A key file refused is an input not read, as a run's file is: nothing is written.
      std::cerr << "kvz-report: " << fault << '\n';
      return exitUnreadableRuns;
    }
    station = command.station ? *command.station : hostName();
  }
  std::vector<RunRequest> requests;
  const PathNaming naming =
      key ? pseudonymousPathNaming(*key, station, command.runArguments, false) : PathNaming{};
  if (const RequestFault fault =
          requestsOf(command.runArguments, command.recursive, requests, naming);
      !fault.message.empty()) {
    std::cerr << "kvz-report: " << fault.message << '\n';
    return fault.noRuns ? exitUnreadableRuns : exitUsage;
  }
  std::string browser;
  if (command.pdf) {
    browser = findBrowser();
    if (browser.empty()) {
      std::cerr << "kvz-report: "
                << filled(translated("--pdf needs Chromium, which is not installed (Debian "
                                     "package: {1})"),
                          {browserPackage})
                << '\n';
      return exitUsage;
    }
  }
  const std::filesystem::path output = std::filesystem::absolute(*command.outputFolder);
  std::error_code error;
  std::filesystem::create_directories(output, error);
  if (!std::filesystem::is_directory(output, error)) {
    std::cerr << "kvz-report: " << *command.outputFolder << ": "
              << translated("the folder cannot be made") << '\n';
    return exitUsage;
  }
  OutputFolderLock lock;
  if (const std::string fault = lockOutputFolders({output}, "kvz-report", lock); !fault.empty()) {
    std::cerr << "kvz-report: " << fault << '\n';
    return exitUsage;
  }

  PageOptions options;
  options.language = command.language == "en" ? ReportLanguage::english : ReportLanguage::czech;
  options.pseudonymous = key.has_value();

  // The study's page is counted run by run as the study is read, its runs table's rows
  // spooled beside it; a page per run holds its runs.
  StudyTally tally;
  std::optional<SpoolFile> studyRows;
  if (command.study) studyRows.emplace(output);
  const auto tallied = [&](StudyRun& run) {
    if (key) run = pseudonymousRun(run, *key, station);
    tallyRun(tally, run, options);
    if (tally.rows.size() >= studyRowsHeld) {
      studyRows->write(tally.rows);
      tally.rows.clear();
    }
  };
  SelectedRuns selected =
      command.study ? selectRunsInTurn(requests, tallied) : selectRuns(requests);
  // Under pseudonyms standard error names no real folder, run or respondent.
  for (const StudyIssue& issue : selected.issues) {
    writeIssue(key ? pseudonymousIssue(issue, *key, station) : issue);
  }
  for (std::size_t i = 0; i < selected.refused.size(); ++i) {
    std::string message = selected.refused[i];
    if (key) {
      // The answer file as given, named by the pseudonyms of its folder and its place.
      const RunRequest& request = selected.refusedRequests[i];
      const std::string shown = key->ofFolder(station, request.folder) + "/" +
                                key->ofPlace(station, request.folder, request.run);
      if (message.starts_with(request.given)) message.replace(0, request.given.size(), shown);
    }
    std::cerr << "kvz-report: " << message << '\n';
  }
  if (key) {
    for (StudyRun& run : selected.runs) run = pseudonymousRun(run, *key, station);
  }

  // The pages, each written and then printed.
  std::vector<std::pair<std::string, std::string>> pages;  // file name, content
  std::vector<std::string> written;                        // file names
  if (command.study) {
    if (const std::string fault = writeStudyPage(output / "index.html", tally, *studyRows, options);
        !fault.empty()) {
      std::cerr << "kvz-report: " << fault << '\n';
      return exitUsage;
    }
    written.push_back("index.html");
  } else {
    std::set<std::string> taken;
    for (const StudyRun& run : selected.runs) {
      pages.emplace_back(freeName(pageNameOf(run.run), taken), runPage(run, options));
    }
    if (selected.runs.empty()) {
      std::cerr << "kvz-report: " << translated("no complete run to report on") << '\n';
    }
  }
  for (const auto& [name, content] : pages) {
    if (const std::string fault = writePage(output / name, content); !fault.empty()) {
      std::cerr << "kvz-report: " << fault << '\n';
      return exitUsage;
    }
    written.push_back(name);
  }
  for (const std::string& name : written) {
    const std::filesystem::path file = output / name;
    if (command.pdf) {
      std::filesystem::path pdfFile = file;
      pdfFile.replace_extension(".pdf");
      if (const std::string fault = printPdfInPlace(browser, file, pdfFile); !fault.empty()) {
        std::cerr << "kvz-report: " << pdfFile.string() << ": " << fault << '\n';
        return exitUsage;
      }
    }
  }
  return selected.someLeftOut || (!command.study && selected.runs.empty()) ? exitUnreadableRuns
                                                                           : exitClean;
}

}  // namespace

int main(int argc, char** argv) {
  startMessages();
  ReportCommand command;
  const CommandOption optionTable[] = {
      {.name = "--output",
       .shortName = "-o",
       .argument = "DIR",
       .help = translatable("write the pages into DIR (created if needed)"),
       .value = &command.outputFolder,
       .whenEmpty = translatable("-o needs a folder name")},
      {.name = "--lang",
       .argument = "cs|en",
       .help = translatable("the pages' language (default: cs, Czech)"),
       .value = &command.language},
      {.name = "--pdf",
       .help = translatable("also print each page to a PDF beside it, with headless\n"
                            "Chromium (Debian package chromium)"),
       .flag = &command.pdf},
      {.name = "--study",
       .help = translatable("write one overview page index.html of all the runs\n"
                            "instead: counts by gender and age group, a histogram of\n"
                            "each primary scale, a table of the runs that sorts by any\n"
                            "column"),
       .flag = &command.study},
      {.name = "--recursive",
       .shortName = "-r",
       .help = translatable("for a folder, take every folder beneath it (and itself)\n"
                            "that holds kvz.cfg or a run's file (a folder that holds\n"
                            "the stations' folders)"),
       .flag = &command.recursive},
      {.name = "--pseudonymize",
       .argument = "KEYFILE",
       .help = translatable("show each run and folder by its pseudonym (HMAC-SHA-256\n"
                            "under the key in KEYFILE, made if there is no such file,\n"
                            "the same as kvz-export's); leave out names, dates, codes\n"
                            "and file names; pages are named after the pseudonyms"),
       .value = &command.keyFile,
       .whenEmpty = translatable("--pseudonymize needs a key file name")},
      {.name = "--station",
       .argument = "NAME",
       .help = translatable("the station the pseudonyms are made with (default: the\n"
                            "host name, as kvz-export)"),
       .value = &command.station},
  };
  const CommandLine line{
      .program = "kvz-report",
      .version = KVZ_VERSION,
      .synopsis = translatable(
          "Usage: kvz-report [OPTION]... -o DIR RUN...\n"
          "Write a printable profile of each run of kvz into DIR: one self-contained HTML page\n"
          "per run (no network, no outside file), named after its answer file with \"%\" as\n"
          "\"-\" (AbcFgh.s%1 gives AbcFgh.s-1.html), that prints on one A4 page. A RUN is an\n"
          "answer file (AbcFgh.s%1, or with its folder) or a folder: every complete run in it.\n"
          "A folder must hold kvz.cfg or a run's file; give --recursive for a folder that holds\n"
          "the stations' folders.\n"
          "\n"),
      .options = optionTable,
      .epilogue = translatable(
          "\n"
          "Faults are reported on standard error as FILE:LINE:COLUMN: error|warning: MESSAGE.\n"
          "Exit status: 0 when every run asked for has its page (warnings allowed), 1 when some\n"
          "could not be read (they are left out), a questionnaire file could not be read or a\n"
          "folder holds no runs (nothing is then written), 2 for bad usage, pages that cannot\n"
          "be written, or --pdf without Chromium.\n"),
      .helpColumn = 27,
  };
  if (const std::optional<int> status = parseCommandLine(line, argc, argv, command.runArguments)) {
    return *status;
  }
  return reportAsAsked(command, line);
}
