// The command line of the tools beside kvz, read one way: a table of options, each with its
// argument, its help text and what it sets. parseCommandLine takes "--name VALUE" and
// "--name=VALUE", operands anywhere, "--" to end the options; it answers --help (written from
// the table) and --version, and reports a usage error as GNU tools do, with status 2:
//
//   kvz-check: unrecognized option '--frob'
//   Try 'kvz-check --help' for more information.
//
// The texts of the tables (help, synopsis, epilogue, whenEmpty, notBuilt) are English, marked
// with translatable(), and shown in the user's language; so are the usage errors.
//
//   bool json = false;
//   const CommandOption optionTable[] = {
//       {.name = "--json", .help = translatable("write one JSON object"), .flag = &json},
//   };
//   const CommandLine line{.program = "kvz-check", .version = KVZ_VERSION,
//                          .synopsis = translatable("Usage: kvz-check [--json] [FOLDER]\n\n"),
//                          .options = optionTable, .helpColumn = 13};
//   std::vector<std::string> operands;
//   if (const std::optional<int> status = parseCommandLine(line, argc, argv, operands)) {
//     return *status;  // --help, --version or a usage error
//   }
//   if (operands.size() > 1)
//     return usageError(line, filled(translated("extra operand '{1}'"), {operands[1]}));
#pragma once

#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The exit status of a command line the tool does not take.
inline constexpr int usageStatus = 2;

struct CommandOption {
  std::string_view name;            // "--csv"
  std::string_view shortName = {};  // "-o" beside the name, or none
  std::string_view argument = {};   // "DIR" for an option that takes a value; none for a flag
  std::string_view help;            // its text in --help, "\n" between the lines
  bool* flag = nullptr;             // a flag: set when given
  std::optional<std::string>* value = nullptr;  // the value given last
  std::string_view whenEmpty = {};  // the usage error for an empty value; none allows it
  // Why this build of the tool lacks the option, in one line (for example the Debian package
  // it needs), or none when it has it. Giving the option is then a usage error of that line.
  std::string_view notBuilt = {};
};

struct CommandLine {
  std::string_view program;   // "kvz-check": the start of every message
  std::string_view version;   // for --version: "kvz-check (kvz) 1.0.0"
  std::string_view synopsis;  // --help before the options: the usage and what the tool does
  std::span<const CommandOption> options;  // --help and --version come after them
  std::string_view epilogue = {};          // --help after the options
  int indent = 2;                          // where an option begins in --help
  int helpColumn = 0;                      // where the help texts of the options begin
};

// Reads argv: sets what the options given set and collects the operands in their order.
// Returns nothing when the tool goes on, else the exit status it ends with: 0 after --help or
// --version (written to `out`), usageStatus after a usage error (written to `errors`).
std::optional<int> parseCommandLine(const CommandLine& line, int argc, const char* const* argv,
                                    std::vector<std::string>& operands,
                                    std::ostream& out = std::cout,
                                    std::ostream& errors = std::cerr);

// Writes the usage error `message` and the hint at --help; returns usageStatus.
int usageError(const CommandLine& line, std::string_view message, std::ostream& errors = std::cerr);

// The text of --help.
std::string helpText(const CommandLine& line);
