#include "driver/command_line.h"

#include <string>

#include "driver/resume.h"
#include "platform/messages.h"
#include "platform/run_end.h"
#include "platform/write_all.h"

namespace {

// Shown in the user's language (po/cs.po); the option names stay as they are.
constexpr std::string_view helpText = translatable(
    "Usage: kvz [OPTION]\n"
    "  or:  kvz --resume [NAME]\n"
    "  or:  kvz --list [--tsv]\n"
    "  or:  kvz --void NAME [--reason TEXT]\n"
    "  or:  kvz --unvoid NAME\n"
    "Give the questionnaire of the working directory to one respondent at this console.\n"
    "Run without arguments, kvz reads kvz.cfg there and the item, instruction and norms\n"
    "files it names, and writes the respondent's four result files into the same folder.\n"
    "\n"
    "  --resume             list the unfinished runs of the working directory\n"
    "  --resume NAME        go on with the run whose answer file or journal is NAME\n"
    "                       (for instance AbcFgh.s%1) where it stopped\n"
    "  --list               list every run of the working directory: its answer file,\n"
    "                       name, items answered of all, when it started, its standing\n"
    "  --list --tsv         the same rows separated by tabs, with fixed English\n"
    "                       standing words, for scripts\n"
    "  --void NAME          set the run NAME aside (a line in its journal; no file\n"
    "                       is deleted): it is neither resumed nor exported as complete\n"
    "  --reason TEXT        with --void: why the run is set aside\n"
    "  --unvoid NAME        take back the setting aside of the run NAME\n"
    "  --help               display this help and exit\n"
    "  --version            output version information and exit\n"
    "\n"
    "The break key Ctrl-\\ breaks a run off at any moment. The run goes on where it\n"
    "stopped with kvz --resume NAME, given in the same folder; when a run ends early,\n"
    "kvz names the exact command on standard error.\n"
    "\n"
    "Exit status: 0 after a complete run, 255 when the run is broken off, 2 for wrong usage;\n"
    "a failed run ends with the code that it reports (see kvz(1)).\n");

constexpr std::string_view versionText = "kvz " KVZ_VERSION "\n";

// The text goes out whole, or the process ends with the code of the failed write.
[[noreturn]] void answerWith(std::string_view text) {
  writeAll(standardOutputDescriptor, "standard output", text, Where::current());
  endRun(RunEnd::completed());
}

}  // namespace

CommandLine readCommandLine(int argc, const char* const* argv) {
  if (argc < 2) return {};
  const std::string_view argument = argv[1];
  if (argument == "--help") return {Request::help, {}, {}};
  if (argument == "--version") return {Request::version, {}, {}};
  if (argument == "--resume") {
    if (argc == 2) return {Request::listRuns, {}, {}};
    if (argc > 3) return {Request::usageError, translatable("extra operand"), argv[3]};
    const std::string_view name = argv[2];
    if (name.empty() || name[0] == '-')
      return {Request::usageError, translatable("invalid run name"), name};
    return {Request::resume, {}, name};
  }
  // There is no other option, and no operand ("--" would have none to set apart).
  if (argument.starts_with("--"))
    return {Request::usageError, translatable("unrecognized option"), argument};
  if (argument.size() > 1 && argument[0] == '-') {
    return {Request::usageError, translatable("invalid option"), argument};
  }
  return {Request::usageError, translatable("extra operand"), argument};
}

void answerCommandLine(const CommandLine& command) {
  switch (command.request) {
    case Request::run:
    case Request::resume:
      return;
    case Request::listRuns:
      listUnfinishedRuns();
    case Request::help:
      answerWith(translated(helpText));
    case Request::version:
      answerWith(versionText);
    case Request::usageError: {
      std::string message = "kvz: ";
      message.append(translated(command.problem)).append(" '").append(command.argument);
      message.append("'\n")
          .append(translated("Try 'kvz --help' for more information."))
          .append("\n");
      // A standard error stream that cannot be written leaves the status as it is.
      endRunWithMessage(RunEnd::failedWith(usageErrorStatus), standardErrorDescriptor, message);
    }
  }
}
