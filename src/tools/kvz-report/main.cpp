// kvz-report [OPTION]... -o DIR RUN...: a printable profile of each run (one self-contained
// HTML page, and with --pdf a PDF), or with --study one overview page of all the runs.
#include <cstdint>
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
#include "page_names.h"
#include "page_printing.h"
#include "platform/messages.h"
#include "run_page.h"
#include "run_selection.h"
#include "scales_file.h"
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

// The study page's runs table is kept in memory up to about this many bytes at a time.
constexpr std::size_t studyRowsHeld = std::size_t{1} << 20;

// Writes the study page under a temporary name, its runs table's rows from the spool (the
// tally holds none of them by now), and renames it into place; "" on success, else the reason.
std::string writeStudyPage(const std::filesystem::path& file, const StudyTally& tally,
                           SpoolFile& rows, SpoolFile& unfinishedRows,
                           const StudyPageOptions& options) {
  const std::string fault = file.string() + ": " + translated("cannot be written");
  for (const SpoolFile* spool : {&rows, &unfinishedRows}) {
    if (!spool->fault().empty()) return spool->fault();
  }
  const std::filesystem::path temporary = temporaryBeside(file);
  std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
  out << studyPageHead(tally, options);
  rows.copyTo(out);
  writeStudyPageEnd(out, tally, unfinishedRows, options);
  out.close();
  for (const SpoolFile* spool : {&rows, &unfinishedRows}) {
    if (!spool->fault().empty()) {
      discardTemporary(temporary);
      return spool->fault();
    }
  }
  if (!out) {
    discardTemporary(temporary);
    return fault;
  }
  return putInPlace(temporary, file);
}

// What the command line asks for: each option's value as given, and the runs.
struct ReportCommand {
  std::optional<std::string> outputFolder, language, keyFile, station, examiner, scalesFile;
  bool pdf = false, study = false, recursive = false, times = false, pages = false;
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
  ScalesFiles scalesFiles;
  std::vector<StudyIssue> scalesIssues;
  if (command.scalesFile) {
    if (std::string fault;
        !readGivenScalesFile(*command.scalesFile, scalesFiles, scalesIssues, fault)) {
      std::cerr << "kvz-report: " << fault << '\n';
      return exitUnreadableRuns;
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
  options.examiner = command.examiner.value_or("");
  options.times = command.times;

  // The study's page is counted run by run as the study is read, its tables' rows spooled
  // beside it, each run's page written as it comes when --pages asks for them too; a page per
  // run holds its runs.
  StudyPageOptions studyOptions;
  studyOptions.page = options;
  StudyTally tally;
  std::optional<SpoolFile> studyRows, unfinishedRows;
  if (command.study) {
    studyRows.emplace(output);
    unfinishedRows.emplace(output);
  }
  // Where the printed study's parts end: after every so many rows.
  const std::size_t rowsPerPart = studyRowsPerPart();
  std::vector<std::uint64_t> partEnds;  // in the rows' spool
  std::uint64_t spooled = 0;
  // The runs table's rows held so far, onto the spool.
  const auto spoolRows = [&] {
    studyRows->write(tally.rows);
    spooled += tally.rows.size();
    tally.rows.clear();
  };
  std::vector<PrintJob> jobs;  // the PDFs to print, by one browser start
  std::size_t pagesWritten = 0, suffixed = 0;
  std::set<std::string> taken = {"index"};  // page names without .html
  std::string pageFault;                    // of the first run's page that could not be written
  const std::string printedOn = printingDate(options.language);
  // Writes a run's page (the run as the page shows it) under the name its identity may take,
  // and asks for its PDF; the name's stem, or "" with the fault in pageFault.
  const auto writeRunPage = [&](const StudyRun& run, const ScaleNames& names,
                                const PageIdentity& identity) -> std::string {
    const std::string name = pageNameOf(run.run);
    const std::string plain = name.substr(0, name.size() - std::string_view(".html").size());
    const std::string stem = pageStemFor(plain, identity, output, taken);
    const std::filesystem::path page = output / (stem + ".html");
    pageFault = writePage(page, withIdentity(runPage(run, options, names, printedOn), identity));
    if (!pageFault.empty()) return "";
    if (stem != plain) ++suffixed;
    ++pagesWritten;
    jobs.push_back({page, output / (stem + ".pdf"), pdfStampOf(identity), 0});
    return stem;
  };
  const auto tallied = [&](StudyRun& run) {
    // The scale names from the run's own folder, and the run its page carries, before
    // pseudonyms hide the folder.
    const ScaleNames& names = scaleNamesFor(run.folder, scalesFiles, scalesIssues);
    // The study page names the scales as the first run's scales file does.
    if (tally.runs == 0) studyOptions.scaleNames = scaleTitlesOf(names);
    const PageIdentity identity =
        command.pages ? pageIdentityOf(run, key ? &*key : nullptr) : PageIdentity{};
    if (key) run = pseudonymousRun(run, *key, station);
    std::string page;
    if (command.pages && pageFault.empty()) {
      const std::string stem = writeRunPage(run, names, identity);
      if (!stem.empty()) page = stem + ".html";
    }
    tallyRun(tally, run, studyOptions, page);
    if (tally.runs % rowsPerPart == 0) partEnds.push_back(spooled + tally.rows.size());
    if (tally.rows.size() >= studyRowsHeld) spoolRows();
  };
  const auto talliedUnfinished = [&](UnfinishedRun& run) {
    tallyUnfinished(tally, key ? pseudonymousUnfinished(run, *key, station) : run, studyOptions);
    if (tally.unfinishedRows.size() >= studyRowsHeld) {
      unfinishedRows->write(tally.unfinishedRows);
      tally.unfinishedRows.clear();
    }
  };
  SelectedRuns selected =
      command.study ? selectRunsInTurn(requests, tallied, talliedUnfinished) : selectRuns(requests);
  if (!pageFault.empty()) {
    std::cerr << "kvz-report: " << pageFault << '\n';
    return exitUsage;
  }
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
  // Each run's scale names, from its own folder, before pseudonyms hide the folder; and the
  // run each page carries, keyed under pseudonyms as the run's names are.
  std::vector<const ScaleNames*> runScaleNames;
  std::vector<PageIdentity> identities;
  for (const StudyRun& run : selected.runs) {
    runScaleNames.push_back(&scaleNamesFor(run.folder, scalesFiles, scalesIssues));
    identities.push_back(pageIdentityOf(run, key ? &*key : nullptr));
  }
  for (const StudyIssue& issue : scalesIssues) {
    writeIssue(key ? pseudonymousIssue(issue, *key, station) : issue);
  }
  if (key) {
    for (StudyRun& run : selected.runs) run = pseudonymousRun(run, *key, station);
  }

  // The pages, each written; then their PDFs, printed by one browser start.
  if (command.study) {
    spoolRows();
    if (partEnds.empty() || partEnds.back() < spooled) partEnds.push_back(spooled);
    if (const std::string fault =
            writeStudyPage(output / "index.html", tally, *studyRows, *unfinishedRows, studyOptions);
        !fault.empty()) {
      std::cerr << "kvz-report: " << fault << '\n';
      return exitUsage;
    }
    ++pagesWritten;
    jobs.push_back({output / "index.html", output / "index.pdf", {}, tally.runs});
  } else {
    for (std::size_t i = 0; i < selected.runs.size(); ++i) {
      if (writeRunPage(selected.runs[i], *runScaleNames[i], identities[i]).empty()) {
        std::cerr << "kvz-report: " << pageFault << '\n';
        return exitUsage;
      }
    }
    if (selected.runs.empty()) {
      std::cerr << "kvz-report: " << translated("no complete run to report on") << '\n';
    }
  }
  // Without --pdf, a PDF of the same run beside its page is printed again, so that no PDF is
  // left older than its page (none is removed: it may be a filed copy).
  if (!command.pdf) {
    std::erase_if(jobs, [](const PrintJob& job) {
      std::error_code error;
      return !std::filesystem::exists(job.pdf, error);
    });
    if (!jobs.empty()) browser = findBrowser();
    if (!jobs.empty() && browser.empty()) {
      for (const PrintJob& job : jobs) {
        std::cerr << "kvz-report: " << job.pdf.string() << ": "
                  << filled(translated("an older PDF stays beside its new page (Chromium, "
                                       "Debian package {1}, is not installed to print it again)"),
                            {browserPackage})
                  << '\n';
      }
      jobs.clear();
    }
  }
  std::size_t pdfsWritten = 0;
  bool printFailed = false;
  if (!jobs.empty()) {
    BrowserPrinting printing;
    std::string fault = startBrowser(browser, printing);
    const bool progress = standardErrorIsTerminal() && jobs.size() > 1;
    for (const PrintJob& job : jobs) {
      if (!fault.empty()) break;
      if (progress) {
        std::cerr << "\rkvz-report: "
                  << filled(translated("printing PDF {1} of {2}"),
                            {std::to_string(pdfsWritten + 1), std::to_string(jobs.size())})
                  << std::flush;
      }
      fault = command.study && job.page == output / "index.html"
                  ? printStudyInParts(printing, tally, *studyRows, *unfinishedRows, partEnds,
                                      studyOptions, job.pdf)
                  : printJob(printing, job);
      if (fault.empty()) ++pdfsWritten;
    }
    if (progress) std::cerr << "\r\033[K" << std::flush;
    endBrowser(printing);
    if (!fault.empty()) {
      std::cerr << "kvz-report: " << jobs[pdfsWritten].pdf.string() << ": " << fault << '\n';
      printFailed = true;
    }
  }
  if (pagesWritten > 0 || pdfsWritten > 0) {
    const std::string pages = filled(translatedCount("{1} page", "{1} pages", pagesWritten),
                                     {std::to_string(pagesWritten)});
    std::string summary = pdfsWritten == 0
                              ? filled(translated("wrote {1} into {2}"), {pages, output.string()})
                              : filled(translated("wrote {1} and {2} into {3}"),
                                       {pages,
                                        filled(translatedCount("{1} PDF", "{1} PDFs", pdfsWritten),
                                               {std::to_string(pdfsWritten)}),
                                        output.string()});
    if (suffixed > 0) {
      summary += " " + filled(translatedCount("({1} named with its run's suffix: another run has "
                                              "its plain name)",
                                              "({1} named with their runs' suffixes: other runs "
                                              "have their plain names)",
                                              suffixed),
                              {std::to_string(suffixed)});
    }
    std::cerr << "kvz-report: " << summary << '\n';
  }
  if (printFailed) return exitUnreadableRuns;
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
      {.name = "--scales",
       .argument = "FILE",
       .help = translatable("the scales' names and end words from FILE (kvz-scales(5);\n"
                            "default: skaly.txt beside kvz.cfg in each run's folder)"),
       .value = &command.scalesFile,
       .whenEmpty = translatable("--scales needs a file name")},
      {.name = "--examiner",
       .argument = "NAME",
       .help = translatable("the examiner's name on each profile (default: a line to\n"
                            "fill in by hand)"),
       .value = &command.examiner},
      {.name = "--times",
       .help = translatable("also show each scale's answer time on the profile"),
       .flag = &command.times},
      {.name = "--study",
       .help = translatable("write one overview page index.html of all the runs\n"
                            "instead: counts by gender and age group, a histogram of\n"
                            "each primary scale, a table of the runs that sorts by any\n"
                            "column"),
       .flag = &command.study},
      {.name = "--pages",
       .help = translatable("with --study, also write each run's page, and link the\n"
                            "table's rows to them"),
       .flag = &command.pages},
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
          "could not be read (they are left out), a questionnaire file could not be read, a\n"
          "folder holds no runs (nothing is then written) or a PDF could not be printed, 2 for\n"
          "bad usage, pages that cannot be written, or --pdf without Chromium.\n"),
      .helpColumn = 27,
  };
  if (const std::optional<int> status = parseCommandLine(line, argc, argv, command.runArguments)) {
    return *status;
  }
  return reportAsAsked(command, line);
}
