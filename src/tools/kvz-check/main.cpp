// kvz-check [--json] [FOLDER]: tells the people who prepare a questionnaire what kvz will make
// of its data files, before a respondent sits down.
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "checker.h"
#include "platform/messages.h"
#include "report_output.h"
#include "tools/common/command_line.h"

namespace {

constexpr int exitClean = 0;
constexpr int exitFaults = 1;
constexpr int exitTrouble = usageStatus;  // a folder that cannot be entered, failed output

// What the command line asks for.
struct CheckCommand {
  bool json = false;
  std::optional<std::string> scales;  // the scales file, if given
  std::vector<std::string> operands;  // the folder, if given
};

// The check the command asks for: the exit status.
int checkAsAsked(const CheckCommand& command, const CommandLine& line) {
  if (command.operands.size() > 1) {
    return usageError(line, filled(translated("extra operand '{1}'"), {command.operands[1]}));
  }
  const std::filesystem::path folder = command.operands.empty() ? "." : command.operands[0];

  std::error_code error;
  const bool folderFound = std::filesystem::is_directory(folder, error);
  if (!folderFound && !command.json) {
    std::cerr << "kvz-check: " << folder.string() << ": " << translated("No such directory")
              << '\n';
    return exitTrouble;
  }

  // --json is read by programs: its messages stay English, whatever the locale.
  if (command.json) keepMessagesEnglish();
  // A folder that cannot be entered is reported as its fault, so --json has it too.
  const CheckReport report = checkFolder(folder, command.scales);
  if (command.json) {
    writeJsonReport(std::cout, report);
  } else {
    writeTextReport(std::cout, report);
  }
  std::cout.flush();
  if (!std::cout || !folderFound) return exitTrouble;
  return report.count(Severity::error) > 0 ? exitFaults : exitClean;
}

}  // namespace

int main(int argc, char** argv) {
  startMessages();
  CheckCommand command;
  const CommandOption optionTable[] = {
      {.name = "--json",
       .help = translatable("write one JSON object with every fault and the values kvz reads"),
       .flag = &command.json},
      {.name = "--scales",
       .argument = "FILE",
       .help = translatable("check FILE as the scales file (kvz-scales(5); default:\n"
                            "skaly.txt in FOLDER, where there is one)"),
       .value = &command.scales,
       .whenEmpty = translatable("--scales needs a file name")},
  };
  const CommandLine line{
      .program = "kvz-check",
      .version = KVZ_VERSION,
      .synopsis = translatable(
          "Usage: kvz-check [--json] [--scales FILE] [FOLDER]\n"
          "Check the questionnaire in FOLDER (default: the working directory): kvz.cfg and the\n"
          "item, instruction and norms files it names, and the scales file of kvz-report\n"
          "(skaly.txt, or --scales FILE). Every place where kvz would read something other\n"
          "than what the file most likely means is reported as\n"
          "FILE:LINE:COLUMN: error|warning: MESSAGE, followed by a short summary.\n"
          "\n"),
      .options = optionTable,
      .epilogue = translatable(
          "\n"
          "Exit status: 0 when there is no error (warnings allowed), 1 when there are errors,\n"
          "2 for bad usage or a folder that cannot be entered.\n"),
      .helpColumn = 17,
  };
  if (const std::optional<int> status = parseCommandLine(line, argc, argv, command.operands)) {
    return *status;
  }
  return checkAsAsked(command, line);
}
