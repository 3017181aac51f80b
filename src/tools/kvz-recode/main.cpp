// kvz-recode: converts a questionnaire text file between UTF-8 with LF line ends and
// Kamenický with CR LF line ends. See recode.h for the rules and man/kvz-recode.1 for use.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/messages.h"
#include "recode.h"
#include "tools/common/command_line.h"

namespace {

constexpr int statusFailure = 1;  // the input cannot be converted, or a file operation failed

constexpr std::string_view programName = "kvz-recode";
constexpr int shownProblems = 10;  // problems reported one by one; the rest are counted
constexpr std::string_view standardStream = "-";  // the operand for standard input or output

// How an operand is named in messages: "-" as the stream it stands for.
std::string shownName(std::string_view operand, std::string_view stream) {
  return operand == standardStream ? std::string(translated(stream)) : std::string(operand);
}

int fileError(std::string_view shown, int error) {
  std::cerr << programName << ": " << shown << ": " << std::strerror(error) << '\n';
  return statusFailure;
}

// The whole content of the file, or of standard input for "-"; errno is kept on failure.
std::optional<std::string> readWholeFile(const char* fileName) {
  const bool standard = fileName == standardStream;
  std::FILE* file = standard ? stdin : std::fopen(fileName, "rb");
  if (file == nullptr) return std::nullopt;
  std::string content;
  char buffer[4096];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, count);
  const int error = errno;
  const bool failed = std::ferror(file) != 0;
  if (!standard) std::fclose(file);
  errno = error;
  if (failed) return std::nullopt;
  return content;
}

bool writeWholeFile(const char* fileName, std::string_view content) {
  const bool standard = fileName == standardStream;
  errno = 0;
  std::FILE* file = standard ? stdout : std::fopen(fileName, "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
  if (standard) return std::fflush(file) == 0 && written;
  return std::fclose(file) == 0 && written;
}

// The hint after the problems of a refused input that looks made for the other option.
void hintAtTheOtherDirection(std::string_view shown, InputLooks looks) {
  switch (looks) {
    case InputLooks::unclear:
      return;
    case InputLooks::kamenicky:
      std::cerr << shown << ": note: "
                << translated(
                       "this looks like a Kamenický file already; to make UTF-8 of it, use "
                       "--to-utf8")
                << '\n';
      return;
    case InputLooks::utf8WithCrLf:
      std::cerr << shown << ": note: "
                << translated(
                       "this text has CR LF line ends: if it is UTF-8 saved with them, add "
                       "--crlf; if it is a Kamenický file, use --to-utf8")
                << '\n';
      return;
    case InputLooks::utf8:
      std::cerr << shown << ": note: "
                << translated(
                       "this looks like a UTF-8 text; to make a Kamenický file of it, use "
                       "--to-kamenicky")
                << '\n';
      return;
  }
}

// What the command line asks for.
struct RecodeCommand {
  bool toKamenicky = false, toUtf8 = false;
  bool crlf = false;                  // --crlf: the UTF-8 input may end its lines in CR LF
  std::vector<std::string> operands;  // INPUT and OUTPUT
};

// The conversion the command asks for: the exit status.
int recodeAsAsked(const RecodeCommand& command, const CommandLine& line) {
  if (command.toKamenicky && command.toUtf8) {
    return usageError(line, translated("--to-kamenicky and --to-utf8 exclude each other"));
  }
  if (!command.toKamenicky && !command.toUtf8) {
    return usageError(line, translated("missing --to-kamenicky or --to-utf8"));
  }
  if (command.crlf && !command.toKamenicky) {
    return usageError(line, translated("--crlf goes with --to-kamenicky only"));
  }
  if (command.operands.empty()) return usageError(line, translated("missing INPUT and OUTPUT"));
  if (command.operands.size() == 1) {
    return usageError(line,
                      filled(translated("missing OUTPUT after '{1}'"), {command.operands[0]}));
  }
  if (command.operands.size() > 2) {
    return usageError(line, filled(translated("extra operand '{1}'"), {command.operands[2]}));
  }
  const char* inputName = command.operands[0].c_str();
  const char* outputName = command.operands[1].c_str();

  const std::string shownInput = shownName(inputName, translatable("standard input"));
  const std::string shownOutput = shownName(outputName, translatable("standard output"));

  const std::optional<std::string> input = readWholeFile(inputName);
  if (!input) return fileError(shownInput, errno);
  const RecodeResult result =
      command.toKamenicky ? recodeToKamenicky(*input, command.crlf) : recodeToUtf8(*input);
  const int problemCount = static_cast<int>(result.problems.size());
  for (int i = 0; i < problemCount && i < shownProblems; ++i) {
    const RecodeProblem& problem = result.problems[static_cast<std::size_t>(i)];
    std::cerr << shownInput << ':' << problem.line << ':' << problem.column
              << ": error: " << problem.message << '\n';
  }
  if (problemCount > shownProblems) {
    const int rest = problemCount - shownProblems;
    std::cerr << shownInput << ": "
              << filled(translatedCount("{1} more error not shown", "{1} more errors not shown",
                                        static_cast<unsigned long>(rest)),
                        {std::to_string(rest)})
              << '\n';
  }
  if (problemCount > 0) {
    // With --crlf, CR LF line ends are no fault, so they call for no hint.
    const InputLooks looks = lookOfRefusedInput(*input, command.toKamenicky);
    hintAtTheOtherDirection(shownInput, command.crlf && looks == InputLooks::utf8WithCrLf
                                            ? InputLooks::unclear
                                            : looks);
    return statusFailure;
  }
  if (!writeWholeFile(outputName, result.output)) {
    return fileError(shownOutput, errno == 0 ? EIO : errno);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  startMessages();
  RecodeCommand command;
  const CommandOption optionTable[] = {
      {.name = "--to-kamenicky",
       .help = translatable("read UTF-8 with LF line ends, write Kamenický with CR LF"),
       .flag = &command.toKamenicky},
      {.name = "--crlf",
       .help = translatable("with --to-kamenicky: accept CR LF line ends in the UTF-8 too"),
       .flag = &command.crlf},
      {.name = "--to-utf8",
       .help = translatable("read Kamenický with CR LF line ends, write UTF-8 with LF"),
       .flag = &command.toUtf8},
  };
  const CommandLine line{
      .program = programName,
      .version = KVZ_VERSION,
      .synopsis = translatable(
          "Usage: kvz-recode --to-kamenicky [--crlf] INPUT OUTPUT\n"
          "  or:  kvz-recode --to-utf8 INPUT OUTPUT\n"
          "Convert a text file of a kvz questionnaire between UTF-8 and the Kamenický code page.\n"
          "INPUT or OUTPUT '-' stands for standard input or standard output.\n"
          "\n"),
      .options = optionTable,
      .epilogue = translatable(
          "\n"
          "Each LF stands for one CR LF and nothing is added or dropped, so a file converted\n"
          "there and back is unchanged byte for byte. A character that the code page lacks,\n"
          "malformed UTF-8, a line end of the other form and Ctrl-Z are reported as\n"
          "INPUT:LINE:COLUMN (columns count characters), the first ten of them and a count of\n"
          "the rest; OUTPUT is then left untouched.\n"
          "\n"
          "Exit status: 0 if OK, 1 if INPUT cannot be converted or a file cannot be read or\n"
          "written, 2 for wrong usage.\n"),
      .indent = 6,
      .helpColumn = 22,
  };
  if (const std::optional<int> status = parseCommandLine(line, argc, argv, command.operands)) {
    return *status;
  }
  return recodeAsAsked(command, line);
}
