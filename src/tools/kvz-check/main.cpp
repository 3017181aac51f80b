// kvz-check [--json] [FOLDER]: tells the people who prepare a questionnaire what kvz will make
// of its data files, before a respondent sits down.
#include <filesystem>
#include <iostream>
#include <string_view>
#include <system_error>

#include "checker.h"
#include "report_output.h"

namespace {

constexpr int exitClean = 0;
constexpr int exitFaults = 1;
constexpr int exitUsage = 2;  // also for trouble: a folder that cannot be entered, failed output

void writeHelp() {
  std::cout
      << "Usage: kvz-check [--json] [FOLDER]\n"
         "Check the questionnaire in FOLDER (default: the working directory): kvz.cfg and the\n"
         "item, instruction and norms files it names. Every place where kvz would read\n"
         "something other than what the file most likely means is reported as\n"
         "FILE:LINE:COLUMN: error|warning: MESSAGE, followed by a short summary.\n"
         "\n"
         "  --json     write one JSON object with every fault and the values kvz reads\n"
         "  --help     display this help and exit\n"
         "  --version  output version information and exit\n"
         "\n"
         "Exit status: 0 when there is no error (warnings allowed), 1 when there are errors,\n"
         "2 for bad usage or a folder that cannot be entered.\n";
}

void writeVersion() {
  std::cout << "kvz-check (kvz) " KVZ_VERSION "\n";
}

int usageError(std::string_view message) {
  std::cerr << "kvz-check: " << message << "\nTry 'kvz-check --help' for more information.\n";
  return exitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  bool json = false;
  bool optionsEnded = false;
  std::filesystem::path folder = ".";
  bool folderGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && argument == "--help") {
      writeHelp();
      return exitClean;
    } else if (!optionsEnded && argument == "--version") {
      writeVersion();
      return exitClean;
    } else if (!optionsEnded && argument == "--json") {
      json = true;
    } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      return usageError(
          (argument.starts_with("--") ? "unrecognized option '" : "invalid option '") +
          std::string(argument) + "'");
    } else if (folderGiven) {
      return usageError("extra operand '" + std::string(argument) + "'");
    } else {
      folder = argument;
      folderGiven = true;
    }
  }
  std::error_code error;
  const bool folderFound = std::filesystem::is_directory(folder, error);
  if (!folderFound && !json) {
    std::cerr << "kvz-check: " << folder.string() << ": No such directory\n";
    return exitUsage;
  }

  // A folder that cannot be entered is reported as its fault, so --json has it too.
  const CheckReport report = checkFolder(folder);
  if (json) {
    writeJsonReport(std::cout, report);
  } else {
    writeTextReport(std::cout, report);
  }
  std::cout.flush();
  if (!std::cout || !folderFound) return exitUsage;
  return report.count(Severity::error) > 0 ? exitFaults : exitClean;
}
