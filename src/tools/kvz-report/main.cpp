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
#include "tools/common/host_name.h"
#include "run_page.h"
#include "run_selection.h"
#include "study/pseudonym_key.h"
#include "study_page.h"
#include "tools/common/option_value.h"
#include "tools/common/output_files.h"

namespace {

constexpr int exitClean = 0;
constexpr int exitUnreadableRuns = 1;
constexpr int exitUsage = 2;  // also for pages that cannot be written, and --pdf without browser

void writeHelp() {
  std::cout
      << "Usage: kvz-report [OPTION]... -o DIR RUN...\n"
         "Write a printable profile of each run of kvz into DIR: one self-contained HTML page\n"
         "per run (no network, no outside file), named after its answer file with \"%\" as\n"
         "\"-\" (AbcFgh.s%1 gives AbcFgh.s-1.html), that prints on one A4 page. A RUN is an\n"
         "answer file (AbcFgh.s%1, or with its folder) or a folder: every complete run in it.\n"
         "\n"
         "  -o, --output DIR         write the pages into DIR (created if needed)\n"
         "  --lang cs|en             the pages' language (default: cs, Czech)\n"
         "  --pdf                    also print each page to a PDF beside it, with headless\n"
         "                           Chromium (Debian package chromium)\n"
         "  --study                  write one overview page index.html of all the runs\n"
         "                           instead: counts by gender and age group, a histogram of\n"
         "                           each primary scale, a table of the runs that sorts by any\n"
         "                           column\n"
         "  --pseudonymize KEYFILE   show each run and folder by its pseudonym (HMAC-SHA-256\n"
         "                           under the key in KEYFILE, made if there is no such file,\n"
         "                           the same as kvz-export's); leave out names, dates, codes\n"
         "                           and file names; pages are named after the pseudonyms\n"
         "  --station NAME           the station the pseudonyms are made with (default: the\n"
         "                           host name, as kvz-export)\n"
         "  --help          display this help and exit\n"
         "  --version       output version information and exit\n"
         "\n"
         "Faults are reported on standard error as FILE:LINE:COLUMN: error|warning: MESSAGE.\n"
         "Exit status: 0 when every run asked for has its page (warnings allowed), 1 when some\n"
         "could not be read (they are left out), 2 for bad usage, pages that cannot be written,\n"
         "or --pdf without Chromium.\n";
}

void writeVersion() {
  std::cout << "kvz-report (kvz) " KVZ_VERSION "\n";
}

int usageError(std::string_view message) {
  std::cerr << "kvz-report: " << message << "\nTry 'kvz-report --help' for more information.\n";
  return exitUsage;
}

void writeIssue(const StudyIssue& issue) {
  std::cerr << issue.file;
  if (issue.line > 0) std::cerr << ':' << issue.line << ':' << issue.column;
  std::cerr << (issue.error ? ": error: " : ": warning: ") << issue.message << '\n';
}

// Writes the page under a temporary name and renames it into place, so that a page is never
// left cut short; "" on success, else the reason.
std::string writePage(const std::filesystem::path& file, const std::string& bytes) {
  return writeExportFile(file.parent_path(), file.filename().string(), bytes);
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

}  // namespace

int main(int argc, char** argv) {
  std::string outputFolder, language = "cs", keyFile, station;
  bool outputGiven = false, keyGiven = false, stationGiven = false, pdf = false, study = false;
  std::vector<std::string> runArguments;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const auto valueOf = [&](std::string_view option, std::string& value) {
      return optionValue(argc, argv, i, option, value);
    };
    if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
      runArguments.emplace_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help") {
      writeHelp();
      return exitClean;
    } else if (argument == "--version") {
      writeVersion();
      return exitClean;
    } else if (argument == "--pdf") {
      pdf = true;
    } else if (argument == "--study") {
      study = true;
    } else if (argument == "-o" || argument.starts_with("--output")) {
      const int found = valueOf(argument == "-o" ? "-o" : "--output", outputFolder);
      if (found == 0) return usageError("unrecognized option '" + std::string(argument) + "'");
      if (found < 0)
        return usageError("option '" + std::string(argument) + "' requires an argument");
      outputGiven = true;
    } else if (const int found = valueOf("--lang", language); found != 0) {
      if (found < 0) return usageError("option '--lang' requires an argument");
    } else if (const int found = valueOf("--pseudonymize", keyFile); found != 0) {
      if (found < 0) return usageError("option '--pseudonymize' requires an argument");
      keyGiven = true;
    } else if (const int found = valueOf("--station", station); found != 0) {
      if (found < 0) return usageError("option '--station' requires an argument");
      stationGiven = true;
    } else {
      return usageError(
          (argument.starts_with("--") ? "unrecognized option '" : "invalid option '") +
          std::string(argument) + "'");
    }
  }
  if (!outputGiven) return usageError("no output folder: give -o DIR");
  if (outputFolder.empty()) return usageError("-o needs a folder name");
  if (language != "cs" && language != "en") {
    return usageError("--lang takes cs or en, not '" + language + "'");
  }
  if (keyGiven && keyFile.empty()) return usageError("--pseudonymize needs a key file name");
  if (runArguments.empty()) return usageError("no run given: name answer files or folders");

  std::vector<RunRequest> requests;
  if (const std::string fault = requestsOf(runArguments, requests); !fault.empty()) {
    std::cerr << "kvz-report: " << fault << '\n';
    return exitUsage;
  }
  std::string browser;
  if (pdf) {
    browser = findBrowser();
    if (browser.empty()) {
      std::cerr << "kvz-report: --pdf needs Chromium, which is not installed (Debian package: "
                << browserPackage << ")\n";
      return exitUsage;
    }
  }
  std::optional<PseudonymKey> key;
  if (keyGiven) {
    std::string fault;
    key = PseudonymKey::fromKeyFile(keyFile, fault);
    if (!key) {
      std::cerr << "kvz-report: " << fault << '\n';
      return exitUsage;
    }
    if (!stationGiven) station = hostName();
  }
  const std::filesystem::path output = std::filesystem::absolute(outputFolder);
  std::error_code error;
  std::filesystem::create_directories(output, error);
  if (!std::filesystem::is_directory(output, error)) {
    std::cerr << "kvz-report: " << outputFolder << ": the folder cannot be made\n";
    return exitUsage;
  }

  SelectedRuns selected = selectRuns(requests);
  for (const StudyIssue& issue : selected.issues) writeIssue(issue);
  for (const std::string& message : selected.refused)
    std::cerr << "kvz-report: " << message << '\n';
  if (key) {
    for (StudyRun& run : selected.runs) run = pseudonymousRun(run, *key, station);
  }
  PageOptions options;
  options.language = language == "en" ? ReportLanguage::english : ReportLanguage::czech;
  options.pseudonymous = key.has_value();

  // The pages, each written and then printed.
  std::vector<std::pair<std::string, std::string>> pages;  // file name, content
  if (study) {
    pages.emplace_back("index.html", studyPage(selected.runs, options));
  } else {
    std::set<std::string> taken;
    for (const StudyRun& run : selected.runs) {
      pages.emplace_back(freeName(pageNameOf(run.run), taken), runPage(run, options));
    }
    if (selected.runs.empty()) std::cerr << "kvz-report: no complete run to report on\n";
  }
  for (const auto& [name, content] : pages) {
    const std::filesystem::path file = output / name;
    if (const std::string fault = writePage(file, content); !fault.empty()) {
      std::cerr << "kvz-report: " << fault << '\n';
      return exitUsage;
    }
    if (pdf) {
      std::filesystem::path pdfFile = file;
      pdfFile.replace_extension(".pdf");
      if (const std::string fault = printToPdf(browser, file.string(), pdfFile.string());
          !fault.empty()) {
        std::cerr << "kvz-report: " << pdfFile.string() << ": " << fault << '\n';
        return exitUsage;
      }
    }
  }
  return selected.someLeftOut || (!study && selected.runs.empty()) ? exitUnreadableRuns : exitClean;
}
