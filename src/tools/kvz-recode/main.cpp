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

#include "recode.h"

namespace {

constexpr int statusFailure = 1;  // the input cannot be converted, or a file operation failed
constexpr int statusUsage = 2;    // wrong command line

constexpr std::string_view programName = "kvz-recode";

constexpr std::string_view helpText =
    "Usage: kvz-recode --to-kamenicky INPUT OUTPUT\n"
    "  or:  kvz-recode --to-utf8 INPUT OUTPUT\n"
    "Convert a text file of a kvz questionnaire between UTF-8 and the Kamenický code page.\n"
    "\n"
    "      --to-kamenicky  read UTF-8 with LF line ends, write Kamenický with CR LF\n"
    "      --to-utf8       read Kamenický with CR LF line ends, write UTF-8 with LF\n"
    "      --help          display this help and exit\n"
    "      --version       output version information and exit\n"
    "\n"
    "Each LF stands for one CR LF and nothing is added or dropped, so a file converted\n"
    "there and back is unchanged byte for byte. A character that the code page lacks,\n"
    "malformed UTF-8, a line end of the other form and Ctrl-Z are reported as\n"
    "INPUT:LINE:COLUMN (columns count characters); OUTPUT is then left untouched.\n"
    "\n"
    "Exit status: 0 if OK, 1 if INPUT cannot be converted or a file cannot be read or\n"
    "written, 2 for wrong usage.\n";

enum class Direction { toKamenicky, toUtf8 };

int usageError(std::string_view message) {
  std::cerr << programName << ": " << message << "\nTry '" << programName
            << " --help' for more information.\n";
  return statusUsage;
}

int fileError(std::string_view fileName) {
  std::cerr << programName << ": " << fileName << ": " << std::strerror(errno) << '\n';
  return statusFailure;
}

std::optional<std::string> readWholeFile(const char* fileName) {
  std::FILE* file = std::fopen(fileName, "rb");
  if (file == nullptr) return std::nullopt;
  std::string content;
  char buffer[4096];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, count);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return std::nullopt;
  return content;
}

bool writeWholeFile(const char* fileName, std::string_view content) {
  std::FILE* file = std::fopen(fileName, "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<Direction> direction;
  std::vector<const char*> operands;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      operands.push_back(argv[i]);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help") {
      std::cout << helpText;
      return 0;
    } else if (argument == "--version") {
      std::cout << programName << " (kvz) " << KVZ_VERSION << '\n';
      return 0;
    } else if (argument == "--to-kamenicky" || argument == "--to-utf8") {
      const Direction chosen = argument == "--to-utf8" ? Direction::toUtf8 : Direction::toKamenicky;
      if (direction && *direction != chosen) {
        return usageError("--to-kamenicky and --to-utf8 exclude each other");
      }
      direction = chosen;
    } else {
      return usageError("unrecognized option '" + std::string(argument) + "'");
    }
  }
  if (!direction) return usageError("missing --to-kamenicky or --to-utf8");
  if (operands.empty()) return usageError("missing INPUT and OUTPUT");
  if (operands.size() == 1)
    return usageError("missing OUTPUT after '" + std::string(operands[0]) + "'");
  if (operands.size() > 2) return usageError("extra operand '" + std::string(operands[2]) + "'");
  const char* inputName = operands[0];
  const char* outputName = operands[1];

  const std::optional<std::string> input = readWholeFile(inputName);
  if (!input) return fileError(inputName);
  const RecodeResult result =
      *direction == Direction::toKamenicky ? recodeToKamenicky(*input) : recodeToUtf8(*input);
  for (const RecodeProblem& problem : result.problems) {
    std::cerr << inputName << ':' << problem.line << ':' << problem.column
              << ": error: " << problem.message << '\n';
  }
  if (!result.problems.empty()) return statusFailure;
  if (!writeWholeFile(outputName, result.output)) return fileError(outputName);
  return 0;
}
