// kvz-recode: converts a questionnaire text file between UTF-8 with LF line ends and
// Kamenický with CR LF line ends. See recode.h for the rules and man/kvz-recode.1 for use.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/messages.h"
#include "recode.h"
#include "tools/common/command_line.h"
#include "tools/common/output_files.h"
#include "tools/common/whole_file.h"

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

// The input is read and the output written in pieces of this size.
constexpr std::size_t pieceSize = std::size_t{64} << 10;

// The named input opened for reading, or -1 after saying why not: a FIFO, a device or a
// folder is refused before a byte is read (opened without blocking, so that a FIFO with no
// writer does not hang). "-" is standard input, whatever it is.
int openInput(const std::string& name, const std::string& shown) {
  if (name == standardStream) return STDIN_FILENO;
  WholeFileFault fault;
  const int descriptor = openInputFile(name, noBound, fault);
  if (descriptor >= 0) return descriptor;
  if (fault.refusal == InputRefusal::none) {
    fileError(shown, fault.error);
  } else {
    std::cerr << programName << ": " << shown << ": " << wholeFileFaultText(fault) << '\n';
  }
  return -1;
}

// Reads up to `buffer.size()` bytes: the count, 0 at the end, -1 with errno set.
ssize_t readPiece(int descriptor, std::string& buffer) {
  ssize_t count = 0;
  do {
    count = ::read(descriptor, buffer.data(), buffer.size());
  } while (count < 0 && errno == EINTR);
  return count;
}

// Where the output goes while it is made: a temporary file beside OUTPUT, put in place only
// when the whole input converted; for standard output a nameless temporary file, copied out
// at the end, so that a refused input writes nothing there either.
struct OutputSpool {
  std::string name;                 // OUTPUT as given
  std::filesystem::path temporary;  // beside OUTPUT, as temporaryBeside names it
  int descriptor = -1;
};

// Opens the spool; false after saying why not.
bool openSpool(OutputSpool& spool, const std::string& shown) {
  if (spool.name == standardStream) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
      fileError(shown, errno);
      return false;
    }
    spool.descriptor = ::dup(::fileno(file));
    std::fclose(file);  // the file lives on while its duplicate is open
    if (spool.descriptor < 0) fileError(shown, errno);
    return spool.descriptor >= 0;
  }
  spool.temporary = temporaryBeside(spool.name);
  if (spool.temporary.empty()) {
    fileError(shown, errno);
    return false;
  }
  spool.descriptor = ::open(spool.temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (spool.descriptor < 0) {
    fileError(shown, errno);
    discardTemporary(spool.temporary);
    return false;
  }
  // A file replaced keeps who may read and write it.
  struct stat old = {};
  if (::stat(spool.name.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    ::fchmod(spool.descriptor, old.st_mode & 07777);
  }
  return true;
}

void dropSpool(OutputSpool& spool) {
  if (spool.descriptor >= 0) ::close(spool.descriptor);
  spool.descriptor = -1;
  if (!spool.temporary.empty()) discardTemporary(spool.temporary);
}

// Puts the finished output in place; false after saying why not.
bool finishSpool(OutputSpool& spool, const std::string& shown) {
  if (spool.name != standardStream) {
    const int closed = ::close(spool.descriptor);
    spool.descriptor = -1;
    if (closed != 0 && errno != EINTR) {
      fileError(shown, errno);
      dropSpool(spool);
      return false;
    }
    if (const std::string fault = putInPlace(spool.temporary, spool.name); !fault.empty()) {
      std::cerr << programName << ": " << fault << '\n';
      return false;
    }
    return true;
  }
  std::string buffer(pieceSize, '\0');
  if (::lseek(spool.descriptor, 0, SEEK_SET) != 0) {
    fileError(shown, errno);
    dropSpool(spool);
    return false;
  }
  for (;;) {
    const ssize_t count = readPiece(spool.descriptor, buffer);
    if (count < 0 ||
        (count > 0 && !writeEvery(STDOUT_FILENO, std::string_view(buffer).substr(
                                                     0, static_cast<std::size_t>(count))))) {
      fileError(shown, errno == 0 ? EIO : errno);
      dropSpool(spool);
      return false;
    }
    if (count == 0) break;
  }
  dropSpool(spool);
  return true;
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

  const int input = openInput(inputName, shownInput);
  if (input < 0) return statusFailure;
  OutputSpool spool;
  spool.name = outputName;
  if (!openSpool(spool, shownOutput)) {
    if (input != STDIN_FILENO) ::close(input);
    return statusFailure;
  }
  HintedRecode recode = hintedRecode(command.toKamenicky, command.crlf, shownProblems);
  std::string piece(pieceSize, '\0');
  std::string output;
  bool outputFails = false;  // once the output cannot be written, the input is still checked
  int outputError = 0;
  for (;;) {
    const ssize_t count = readPiece(input, piece);
    if (count < 0) {
      const int error = errno;
      if (input != STDIN_FILENO) ::close(input);
      dropSpool(spool);
      return fileError(shownInput, error);
    }
    if (count == 0) {
      hintedEnd(recode, output);
    } else {
      hintedPiece(recode, std::string_view(piece).substr(0, static_cast<std::size_t>(count)),
                  output);
    }
    // Output is of no use once the input has a problem.
    if (!outputFails && recode.conversion.problemCount == 0 &&
        !writeEvery(spool.descriptor, output)) {
      outputFails = true;
      outputError = errno;
    }
    output.clear();
    if (count == 0) break;
  }
  if (input != STDIN_FILENO) ::close(input);
  const RecodeStream& result = recode.conversion;
  const long long problemCount = result.problemCount;
  for (int i = 0; i < problemCount && i < shownProblems; ++i) {
    const RecodeProblem& problem = result.problems[static_cast<std::size_t>(i)];
    std::cerr << shownInput << ':' << problem.line << ':' << problem.column
              << ": error: " << problem.message << '\n';
  }
  if (problemCount > shownProblems) {
    const long long rest = problemCount - shownProblems;
    std::cerr << shownInput << ": "
              << filled(translatedCount("{1} more error not shown", "{1} more errors not shown",
                                        static_cast<unsigned long>(rest)),
                        {std::to_string(rest)})
              << '\n';
  }
  if (problemCount > 0) {
    // With --crlf, CR LF line ends are no fault, so they call for no hint.
    const InputLooks looks = lookOfRefusedInput(recode);
    hintAtTheOtherDirection(shownInput, command.crlf && looks == InputLooks::utf8WithCrLf
                                            ? InputLooks::unclear
                                            : looks);
    dropSpool(spool);
    return statusFailure;
  }
  if (outputFails) {
    dropSpool(spool);
    return fileError(shownOutput, outputError == 0 ? EIO : outputError);
  }
  return finishSpool(spool, shownOutput) ? 0 : statusFailure;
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
