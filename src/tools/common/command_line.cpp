/*
 * Turns argv into settings through a table of options, and writes the help text from that same
 * table. parseCommandLine walks the arguments once, looks each option up with optionNamed and
 * writes through the pointers in its table entry, so the variables they point to must outlive the
 * call. Operands are appended to the caller's vector. Help, version and usage errors end the walk
 * at once, with the settings made by earlier arguments left in place.
 */
#include "tools/common/command_line.h"

#include "platform/codepage.h"
#include "platform/messages.h"

namespace {

// The two options every tool takes, listed after its own.
constexpr CommandOption helpOption{.name = "--help",
                                   .help = translatable("display this help and exit")};
constexpr CommandOption versionOption{.name = "--version",
                                      .help = translatable("output version information and exit")};

// One option's lines in --help: its names and argument, then its help text from the column
// on (on a line of its own when the names reach the column).
void appendOptionHelp(std::string& text, const CommandLine& line, const CommandOption& option) {
  std::string names(static_cast<std::size_t>(line.indent), ' ');
  if (!option.shortName.empty()) names.append(option.shortName).append(", ");
  names.append(option.name);
  if (!option.argument.empty()) names.append(" ").append(option.argument);
  const std::size_t column = static_cast<std::size_t>(line.helpColumn);
  const std::string margin(column, ' ');
  text += names;
  // Counted in characters, not bytes, so that names outside ASCII still line up.
  const std::size_t width = utf8CharacterCount(names);
  // At least two blanks must separate names and help. With column 13, "  --json" is 8 wide and
  // gets 5 blanks, while names 12 wide push the help to the next line. The test also keeps column
  // - width from wrapping below zero.
  if (width + 2 > column) {
    text += '\n';
    text += margin;
  } else {
    text.append(column - width, ' ');
  }
  std::string_view help = translated(option.help);
  // Each line break inside the help is followed by the margin; the last piece, which has none, is
  // written after the loop.
  for (std::size_t end = help.find('\n'); end != std::string_view::npos; end = help.find('\n')) {
    text.append(help.substr(0, end)).append("\n").append(margin);
    help.remove_prefix(end + 1);
  }
  text.append(help).append("\n");
  if (!option.notBuilt.empty())
    text.append(margin)
        .append(filled(translated("(not in this build: {1})"), {translated(option.notBuilt)}))
        .append("\n");
}

// The option of the table that `argument` names: its name, a long name with "=VALUE" for an
// option that takes one, or its short name. The name it was given by goes to `given`.
const CommandOption* optionNamed(const CommandLine& line, std::string_view argument,
                                 std::string_view& given) {
  const auto names = [&](const CommandOption& option, std::string_view name) {
    if (name.empty() || !argument.starts_with(name)) return false;
    const std::string_view rest = argument.substr(name.size());
    // A longer word such as "--jsonx" does not match "--json", and neither does "--json=1" when
    // the option is a flag.
    if (!rest.empty() && (option.argument.empty() || rest[0] != '=')) return false;
    given = name;
    return true;
  };
  for (const CommandOption& option : line.options) {
    if (names(option, option.name)) return &option;
    // A short name must be the whole argument: "-oDIR" does not match "-o".
    if (!option.shortName.empty() && argument == option.shortName) {
      given = option.shortName;
      return &option;
    }
  }
  // Searched last, so a tool's own entry of the same name wins.
  for (const CommandOption* option : {&helpOption, &versionOption}) {
    if (names(*option, option->name)) return option;
  }
  return nullptr;
}

}  // namespace

std::string helpText(const CommandLine& line) {
  std::string text(translated(line.synopsis));
  for (const CommandOption& option : line.options) appendOptionHelp(text, line, option);
  appendOptionHelp(text, line, helpOption);
  appendOptionHelp(text, line, versionOption);
  text += translated(line.epilogue);
  return text;
}

int usageError(const CommandLine& line, std::string_view message, std::ostream& errors) {
  errors << line.program << ": " << message << '\n'
         << filled(translated("Try '{1} --help' for more information."), {line.program}) << '\n';
  return usageStatus;
}

std::optional<int> parseCommandLine(const CommandLine& line, int argc, const char* const* argv,
                                    std::vector<std::string>& operands, std::ostream& out,
                                    std::ostream& errors) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // "-" names standard input or output, and "" is a name too: both are operands.
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      operands.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    std::string_view given;
    const CommandOption* option = optionNamed(line, argument, given);
    if (option == nullptr) {
      return usageError(line,
                        filled(argument.starts_with("--") ? translated("unrecognized option '{1}'")
                                                          : translated("invalid option '{1}'"),
                               {argument}),
                        errors);
    }
    // Comparing addresses works because optionNamed returns pointers to these very constants.
    if (option == &helpOption) {
      out << helpText(line);
      return 0;
    }
    if (option == &versionOption) {
      out << line.program << " (kvz) " << line.version << '\n';
      return 0;
    }
    // Tested before a value is looked for, so the user learns why the option is absent rather than
    // that its argument is missing.
    if (!option->notBuilt.empty()) {
      errors << line.program << ": " << given << ": " << translated(option->notBuilt) << '\n';
      return usageStatus;
    }
    if (option->argument.empty()) {
      if (option->flag != nullptr) *option->flag = true;
      continue;
    }
    std::string value;
    // For "--out=DIR", given is "--out" (5 characters), so the value starts at 6, past the "=".
    // "--out=" gives an empty value.
    if (argument.size() > given.size()) {
      value = argument.substr(given.size() + 1);
    } else if (i + 1 < argc) {
      // The next argument is taken whatever it looks like, even "--" or "--help".
      value = argv[++i];
    } else {
      return usageError(line, filled(translated("option '{1}' requires an argument"), {given}),
                        errors);
    }
    if (value.empty() && !option->whenEmpty.empty()) {
      return usageError(line, translated(option->whenEmpty), errors);
    }
    if (option->value != nullptr) *option->value = std::move(value);
  }
  return std::nullopt;
}
