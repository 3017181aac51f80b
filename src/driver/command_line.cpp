/*
 * Turns the program's arguments into one request and answers those requests that need no
 * questionnaire. The first argument picks the path: listing and voiding have parsers of their own
 * that accept their options in either order, while the rest is decided on the spot. Wrong usage is
 * not reported while parsing but returned as a request with the problem and the offending
 * argument, and the answering step prints it. The views in the result point into argv, so nothing
 * is copied.
 */
#include "driver/command_line.h"

#include <string>

#include "driver/resume.h"
#include "driver/run_listing.h"
#include "driver/run_void.h"
#include "platform/messages.h"
#include "platform/run_end.h"
#include "platform/write_all.h"

namespace {

constexpr std::string_view helpText =
    "Usage: kvz [OPTION]\n"
    "  or:  kvz --resume [NAME]\n"
    "Give the questionnaire of the working directory to one respondent at this console.\n"
    "Run without arguments, kvz reads kvz.cfg there and the item, instruction and norms\n"
    "files it names, and writes the respondent's four result files into the same folder.\n"
    "\n"
    "  --resume         list the unfinished runs of the working directory\n"
    "  --resume NAME    go on with the run whose answer file or journal is NAME\n"
    "                   (for instance AbcFgh.s%1) where it stopped\n"
    "  --help           display this help and exit\n"
    "  --version        output version information and exit\n"
    "\n"
    "Exit status: 0 after a complete run, 255 when the run is broken off, 2 for wrong usage;\n"
    "a failed run ends with the code that it reports (see kvz(1)).\n";

constexpr std::string_view versionText = "kvz " KVZ_VERSION "\n";

// The text goes out whole, or the process ends with the code of the failed write.
[[noreturn]] void answerWith(std::string_view text) {
  writeAll(standardOutputDescriptor, "standard output", text, Where::current());
  endRun(RunEnd::completed());
}

// --list with --tsv, in either order.
CommandLine readListing(int argc, const char* const* argv) {
  CommandLine command{Request::listAll, {}, {}};
  bool listed = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // A second --list or --tsv fails its test here and drops to the last branch, so a repeat is a
    // usage error.
    if (argument == "--list" && !listed) {
      listed = true;
    } else if (argument == "--tsv" && !command.tsv) {
      command.tsv = true;
    } else {
      return {Request::usageError,
              argument.starts_with("-") ? translatable("unrecognized option")
                                        : translatable("extra operand"),
              argument};
    }
  }
  // The caller comes here only when the first argument is --list or --tsv, so a missing --list
  // means that --tsv was given.
  if (!listed) return {Request::usageError, translatable("option only with --list"), "--tsv"};
  return command;
}

// --void or --unvoid (argv[1]) with its name and, before or after it, --reason TEXT.
CommandLine readVoiding(int argc, const char* const* argv) {
  const std::string_view option = argv[1];
  // Only --void and --unvoid lead here, so anything but --void means --unvoid.
  CommandLine command{option == "--void" ? Request::voidRun : Request::unvoidRun, {}, {}};
  bool named = false;
  bool reasoned = false;
  for (int i = 2; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // Tested before the general check for a leading dash, which would otherwise reject --reason as
    // unrecognized.
    if (argument == "--reason" || argument.starts_with("--reason=")) {
      if (reasoned) return {Request::usageError, translatable("option given twice"), argument};
      reasoned = true;
      if (argument == "--reason") {
        if (i + 1 == argc)
          return {Request::usageError, translatable("option requires an argument"), argument};
        // The next argument is taken as the text whatever it looks like, even with a leading dash,
        // and the increment keeps the loop from reading it again as a name or option.
        command.reason = argv[++i];
      } else {
        // "--reason=late" gives "late"; "--reason=" gives an empty text but still counts as the
        // one reason allowed.
        command.reason = argument.substr(std::string_view("--reason=").size());
      }
    } else if (argument.starts_with("-")) {
      return {Request::usageError, translatable("unrecognized option"), argument};
    } else if (named) {
      return {Request::usageError, translatable("extra operand"), argument};
    } else {
      if (argument.empty())
        return {Request::usageError, translatable("invalid run name"), argument};
      command.argument = argument;
      named = true;
    }
  }
  if (!named) return {Request::usageError, translatable("missing run name after"), option};
  return command;
}

}  // namespace

CommandLine readCommandLine(int argc, const char* const* argv) {
  // A default CommandLine carries Request::run, so a bare call starts the questionnaire.
  if (argc < 2) return {};
  const std::string_view argument = argv[1];
  if (argument == "--list" || argument == "--tsv") return readListing(argc, argv);
  if (argument == "--void" || argument == "--unvoid") return readVoiding(argc, argv);
  if (argument == "--help") return {Request::help, {}, {}};
  if (argument == "--version") return {Request::version, {}, {}};
  if (argument == "--resume") {
    if (argc == 2) return {Request::listRuns, {}, {}};
    if (argc > 3) return {Request::usageError, "extra operand", argv[3]};
    const std::string_view name = argv[2];
    // The empty test must come first, since name[0] may not be read from an empty view.
    if (name.empty() || name[0] == '-') return {Request::usageError, "invalid run name", name};
    return {Request::resume, {}, name};
  }
  // There is no other option, and no operand ("--" would have none to set apart).
  if (argument.starts_with("--")) return {Request::usageError, "unrecognized option", argument};
  // "-x" is an invalid option, but a lone "-" is too short for this test and ends below as an
  // extra operand.
  if (argument.size() > 1 && argument[0] == '-') {
    return {Request::usageError, "invalid option", argument};
  }
  return {Request::usageError, "extra operand", argument};
}

void answerCommandLine(const CommandLine& command) {
  switch (command.request) {
    case Request::run:
    case Request::resume:
      return;
    case Request::listRuns:
      // No break is needed: listUnfinishedRuns ends the process, as answerWith does further down.
      listUnfinishedRuns();
    case Request::listAll:
      listRuns(command.tsv);
    case Request::voidRun:
      voidRun(command.argument, command.reason, true);
    case Request::unvoidRun:
      voidRun(command.argument, command.reason, false);
    case Request::help:
      answerWith(helpText);
    case Request::version:
      answerWith(versionText);
    case Request::usageError: {
      // For the argument --foo the first line reads: kvz: unrecognized option '--foo'.
      std::string message = "kvz: ";
      message.append(command.problem).append(" '").append(command.argument).append("'\n");
      message.append("Try 'kvz --help' for more information.\n");
      // A standard error stream that cannot be written leaves the status as it is.
      endRunWithMessage(RunEnd::failedWith(usageErrorStatus), standardErrorDescriptor, message);
    }
  }
}
