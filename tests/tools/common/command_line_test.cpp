// The tools' option table in-process, on a table of its own: the forms of an option and its
// value, operands, the usage errors, --help written from the table, and an option that this
// build lacks. Then the four tools' own tables, on the real programs.
#include "tools/common/command_line.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/questionnaire.h"
#include "support/tool_run.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

// The values a parse sets, and what it wrote.
struct Parsed {
  // Empty when the command line was accepted and the program should go on; otherwise the status to
  // exit with, 0 after --help or --version.
  std::optional<int> status;
  bool flag = false;
  bool missing = false;
  std::optional<std::string> value, named;
  std::vector<std::string> operands;
  std::string out, errors;
};

// The second line of a usage error, after the message itself.
constexpr std::string_view usageHint = "Try 'kvz-test --help' for more information.\n";

// Parses the arguments with a small table that has one option of each kind: a flag, a value with a
// short name, a value that must not be empty and an option this build lacks. The table points into
// `parsed`, so what the parser stores is what the test reads back.
Parsed parse(std::vector<std::string> arguments) {
  Parsed parsed;
  const CommandOption table[] = {
      {.name = "--flag", .help = "a flag", .flag = &parsed.flag},
      {.name = "--value",
       .shortName = "-v",
       .argument = "TEXT",
       .help = "a value,\nover two lines",
       .value = &parsed.value},
      {.name = "--named-thing",
       .argument = "A-LONG-ARGUMENT",
       .help = "a value that must not be empty",
       .value = &parsed.named,
       .whenEmpty = "--named-thing needs a name"},
      {.name = "--missing",
       .help = "an option this build lacks",
       .flag = &parsed.missing,
       .notBuilt = "built without libexample (Debian package libexample-dev)"},
  };
  const CommandLine line{.program = "kvz-test",
                         .version = "9.8.7",
                         .synopsis = "Usage: kvz-test [OPTION]... FILE...\n\n",
                         .options = table,
                         .epilogue = "\nExit status: 0.\n",
                         .helpColumn = 20};
  // The program name takes the place of argv[0]. It must go in before the pointers are collected,
  // since inserting moves the strings that argv points to.
  arguments.insert(arguments.begin(), "kvz-test");
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  std::ostringstream out, errors;
  parsed.status = parseCommandLine(line, static_cast<int>(argv.size()), argv.data(),
                                   parsed.operands, out, errors);
  parsed.out = out.str();
  parsed.errors = errors.str();
  return parsed;
}

// A command line that must be accepted, and what it leaves behind. `flag` comes last with a
// default, so that a row names it only when the flag is expected.
struct ParseCase {
  std::string what;
  std::vector<std::string> arguments;
  std::optional<std::string> value;
  std::vector<std::string> operands;
  bool flag = false;
};

TEST(CommandLine, TakesOptionsAndOperandsInAnyOrder) {
  // A joined value begins after the first '=', so "--value=a=b" gives "a=b". A value standing
  // apart is taken as it is, even "--flag", which then does not set the flag. "--value=" gives an
  // empty text, which differs from no value at all. A lone "-" and an empty argument are operands,
  // while "--" is dropped and turns all that follows into operands.
  const ParseCase cases[] = {
      {"nothing", {}, std::nullopt, {}},
      {"value apart", {"--value", "a"}, "a", {}},
      {"value joined", {"--value=a=b"}, "a=b", {}},
      {"short name", {"-v", "a"}, "a", {}},
      {"a value that looks like an option", {"--value", "--flag"}, "--flag", {}},
      {"empty value", {"--value="}, "", {}},
      {"the last value", {"--value", "a", "--value=b"}, "b", {}},
      {"operands around", {"x", "--flag", "-", "", "y"}, std::nullopt, {"x", "-", "", "y"}, true},
      {"after --", {"--", "--flag", "-v"}, std::nullopt, {"--flag", "-v"}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Parsed parsed = parse(c.arguments);
    EXPECT_EQ(parsed.status, std::nullopt) << parsed.errors;
    EXPECT_EQ(parsed.value, c.value);
    EXPECT_EQ(parsed.operands, c.operands);
    EXPECT_EQ(parsed.flag, c.flag);
    // An accepted command line writes nothing to either stream.
    EXPECT_EQ(parsed.out + parsed.errors, "");
  }
}

struct ErrorCase {
  std::string what;
  std::vector<std::string> arguments;
  std::string message;  // the first line on standard error
};

TEST(CommandLine, ReportsEachUsageErrorWithTheHintAtHelp) {
  // Names must match in full: neither a prefix nor a longer name is taken for the option. A flag
  // takes no value and a short name takes none after '=', so the whole argument is reported as
  // unknown. In the last row the error wins over --help because the arguments are handled in
  // order.
  const ErrorCase cases[] = {
      {"unknown long", {"--frob"}, "unrecognized option '--frob'"},
      {"unknown short", {"-x"}, "invalid option '-x'"},
      {"a prefix of an option", {"--val", "a"}, "unrecognized option '--val'"},
      {"an option's name with more", {"--flagged"}, "unrecognized option '--flagged'"},
      {"a flag with a value", {"--flag=1"}, "unrecognized option '--flag=1'"},
      {"a short name joined", {"-v=a"}, "invalid option '-v=a'"},
      {"no value at the end", {"x", "--value"}, "option '--value' requires an argument"},
      {"no value, short", {"-v"}, "option '-v' requires an argument"},
      {"empty where a name is needed", {"--named-thing", ""}, "--named-thing needs a name"},
      {"before --help", {"--frob", "--help"}, "unrecognized option '--frob'"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Parsed parsed = parse(c.arguments);
    EXPECT_EQ(parsed.status, usageStatus);
    EXPECT_EQ(parsed.errors, "kvz-test: " + c.message + "\n" + std::string(usageHint));
    EXPECT_EQ(parsed.out, "");
  }
}

TEST(CommandLine, AnOptionNotBuiltEndsWithItsReasonBeforeAnythingElse) {
  // In the second command line --flag stands after the missing option, which shows that parsing
  // stops there.
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--missing"}, {"x", "--missing", "--flag"}}) {
    const Parsed parsed = parse(arguments);
    EXPECT_EQ(parsed.status, usageStatus);
    // No hint at --help follows here, unlike after the other usage errors.
    EXPECT_EQ(parsed.errors,
              "kvz-test: --missing: built without libexample (Debian package libexample-dev)\n");
    EXPECT_FALSE(parsed.missing);
    EXPECT_FALSE(parsed.flag) << "nothing after it is taken";
  }
}

TEST(CommandLine, WritesHelpFromTheTableAndTheVersion) {
  // What stands before --help may be an operand or an option with its value; the unknown --frob
  // after it is not reached.
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"--help"}, {"x", "--help", "--frob"}, {"--value", "a", "--help"}}) {
    const Parsed help = parse(arguments);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.errors, "");
    // Texts begin after 20 characters. "  -v, --value TEXT" has 18 and gets two spaces; "
    // --named-thing A-LONG-ARGUMENT" has 31, so its text moves to the next line. The second line
    // of a help text is indented to the same column, and the reason for a missing option follows
    // its help.
    EXPECT_EQ(help.out,
              "Usage: kvz-test [OPTION]... FILE...\n"
              "\n"
              "  --flag            a flag\n"
              "  -v, --value TEXT  a value,\n"
              "                    over two lines\n"
              "  --named-thing A-LONG-ARGUMENT\n"
              "                    a value that must not be empty\n"
              "  --missing         an option this build lacks\n"
              "                    (not in this build: built without libexample (Debian package "
              "libexample-dev))\n"
              "  --help            display this help and exit\n"
              "  --version         output version information and exit\n"
              "\n"
              "Exit status: 0.\n");
  }
  const Parsed version = parse({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "kvz-test (kvz) 9.8.7\n");
}

// Names and arguments with letters beyond ASCII take more bytes than columns: the help texts
// still begin at the column, counted in characters.
TEST(CommandLine, AlignsHelpTextsByCharacters) {
  // "  --délka ČAS" has 13 characters but 15 bytes. It needs 7 spaces to reach column 20, and
  // counting bytes would give only 5. The second name takes 25 characters with its indent, so its
  // text goes below. The table is only formatted, not parsed with, so its options have no variable
  // to set.
  const CommandOption table[] = {
      {.name = "--délka", .argument = "ČAS", .help = "a value\nover two lines"},
      {.name = "--šířka-sloupců-tabulky", .help = "a name that reaches the column"},
  };
  const CommandLine line{.program = "kvz-test",
                         .version = "1",
                         .synopsis = "Usage: kvz-test\n\n",
                         .options = table,
                         .helpColumn = 20};
  EXPECT_EQ(helpText(line),
            "Usage: kvz-test\n"
            "\n"
            "  --délka ČAS       a value\n"
            "                    over two lines\n"
            "  --šířka-sloupců-tabulky\n"
            "                    a name that reaches the column\n"
            "  --help            display this help and exit\n"
            "  --version         output version information and exit\n");
}

const std::vector<std::string> tools = {KVZ_CHECK_BINARY, KVZ_RECODE_BINARY, KVZ_EXPORT_BINARY,
                                        KVZ_REPORT_BINARY, KVZ_BUILD_NORMS_BINARY};

// The file name is what the tools put before their messages. Without a slash rfind gives npos,
// adding 1 wraps to 0, and the whole text is the name.
std::string nameOf(const std::string& binary) {
  return binary.substr(binary.rfind('/') + 1);
}

// Each tool's --version, and its --help: the usage first, every option's text at one column.
TEST(ToolCommandLines, HelpAndVersionOfEachTool) {
  Workspace workspace;
  for (const std::string& tool : tools) {
    const std::string name = nameOf(tool);
    SCOPED_TRACE(name);
    const ToolRun version = runTool(workspace.path(), tool, {"--version"});
    EXPECT_EQ(version.status, exitedWith(0));
    EXPECT_EQ(version.standardOutput, name + " (kvz) " KVZ_VERSION "\n");
    EXPECT_EQ(version.standardError, "");

    const ToolRun help = runTool(workspace.path(), tool, {"--help"});
    EXPECT_EQ(help.status, exitedWith(0));
    EXPECT_TRUE(help.standardOutput.starts_with("Usage: " + name + " ")) << help.standardOutput;
    EXPECT_EQ(help.standardError, "");
    // A set keeps one entry per distinct column, so a size of 1 below means that all the texts
    // found line up.
    std::set<std::size_t> columns;  // where the options' texts begin
    std::size_t options = 0;
    for (const std::string& text : splitLines(help.standardOutput, "\n")) {
      const std::size_t start = text.find_first_not_of(' ');
      // Skips the usage, blank lines and continuation lines: an option's line is one whose first
      // character after the indent is '-'.
      if (start == std::string::npos || text[start] != '-') continue;
      ++options;
      // Two spaces in a row end the names and the argument. In "  --flag            a flag" start
      // is 2, gap is 8 and the text begins at 20. An option too long for the column has no gap, as
      // its text is on the next line, so it counts as an option but adds no column.
      const std::size_t gap = text.find("  ", start);
      if (gap != std::string::npos) columns.insert(text.find_first_not_of(' ', gap));
    }
    // Guards the check of the columns: help in which few or no options were recognized must not
    // pass.
    EXPECT_GE(options, 3u) << help.standardOutput;
    EXPECT_EQ(columns.size(), 1u) << help.standardOutput;
    // With two spaces on both sides this is the option's own entry and not a mention in running
    // text.
    EXPECT_NE(help.standardOutput.find("  --version  "), std::string::npos);
  }
}

TEST(ToolCommandLines, EachToolReportsAnOptionItDoesNotTakeAlike) {
  Workspace workspace;
  for (const std::string& tool : tools) {
    const std::string name = nameOf(tool);
    // "--help=1" is not a request for help: a flag with a value is an unknown option here too.
    for (const std::string& option : std::vector<std::string>{"--frob", "-x", "--help=1"}) {
      SCOPED_TRACE(name + " " + option);
      const ToolRun run = runTool(workspace.path(), tool, {option, "a", "b"});
      EXPECT_EQ(run.status, exitedWith(2));
      // The second character tells the two wordings apart: "--frob" is unrecognized, "-x" is
      // invalid.
      EXPECT_EQ(run.standardError, name + ": " + (option[1] == '-' ? "unrecognized" : "invalid") +
                                       " option '" + option + "'\nTry '" + name +
                                       " --help' for more information.\n");
      EXPECT_EQ(run.standardOutput, "");
    }
  }
}

// A command line for one tool that must fail, with the exit status and message that show how it
// was read.
struct ToolCase {
  std::string what;
  std::string tool;
  std::vector<std::string> arguments;
  int status;
  std::string error;  // the first line of standard error, after the tool's name
};

// The forms of an option's value and of an operand, each seen by the message it leads to.
TEST(ToolCommandLines, ValuesAndOperandsInEachForm) {
  // Most rows prove a form by a complaint about the value: "not 'de'" shows that --lang received
  // it, and '--sav' in the message of --watch shows that it was taken as the value and not as an
  // option. After "--" the message treats "-x" as a folder and "-in" as a file. The recode row
  // with "-in" ends with 1 instead of 2, since its command line is valid and only the opening of
  // the file fails.
  const ToolCase cases[] = {
      {"joined value",
       KVZ_REPORT_BINARY,
       {"--lang=de", "-o", "out", "."},
       2,
       "--lang takes cs or en, not 'de'"},
      {"value apart",
       KVZ_REPORT_BINARY,
       {"--lang", "de", "--output=out", "."},
       2,
       "--lang takes cs or en, not 'de'"},
      {"joined empty", KVZ_REPORT_BINARY, {"--output=", "."}, 2, "-o needs a folder name"},
      {"short name joined", KVZ_REPORT_BINARY, {"-o=out", "."}, 2, "invalid option '-o=out'"},
      {"no value at the end",
       KVZ_REPORT_BINARY,
       {"-o", "out", ".", "--lang"},
       2,
       "option '--lang' requires an argument"},
      {"a value like an option",
       KVZ_EXPORT_BINARY,
       {"--csv", "out", "--watch", "--sav", "."},
       2,
       "--watch needs a whole number of seconds, at least 1: '--sav'"},
      {"empty file name", KVZ_EXPORT_BINARY, {"--sav=", "."}, 2, "--sav needs a file name"},
      {"no value, export",
       KVZ_EXPORT_BINARY,
       {".", "--station"},
       2,
       "option '--station' requires an argument"},
      {"operand after --", KVZ_CHECK_BINARY, {"--", "-x"}, 2, "-x: No such directory"},
      {"extra operand", KVZ_CHECK_BINARY, {"a", "b"}, 2, "extra operand 'b'"},
      {"a flag with a value", KVZ_CHECK_BINARY, {"--json=1"}, 2, "unrecognized option '--json=1'"},
      {"operand after -- for recode",
       KVZ_RECODE_BINARY,
       {"--to-utf8", "--", "-in", "out"},
       1,
       "-in: No such file or directory"},
      {"both ways",
       KVZ_RECODE_BINARY,
       {"--to-kamenicky", "a", "--to-utf8", "b"},
       2,
       "--to-kamenicky and --to-utf8 exclude each other"},
  };
  for (const ToolCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, so that an "out" left by one cannot affect the check of the
    // next.
    Workspace workspace;
    const ToolRun run = runTool(workspace.path(), c.tool, c.arguments);
    EXPECT_EQ(run.status, exitedWith(c.status)) << run.standardError;
    // Only the first line is compared, since more may follow, such as the hint at --help. Without
    // a line end substr takes the whole text.
    const std::string first = run.standardError.substr(0, run.standardError.find('\n'));
    EXPECT_EQ(first, nameOf(c.tool) + ": " + c.error);
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_FALSE(workspace.exists("out")) << "nothing is written after a usage error";
  }
}

// --help answers whatever else the command line holds, as GNU tools do.
TEST(ToolCommandLines, HelpAnswersAnyCommandLine) {
  Workspace workspace;
  for (const std::string& tool : tools) {
    SCOPED_TRACE(nameOf(tool));
    // Operands alone can be an error, as "extra operand 'b'" of the check tool shows above; --help
    // must win even when it comes after them.
    const ToolRun run = runTool(workspace.path(), tool, {"a", "b", "c", "--help"});
    EXPECT_EQ(run.status, exitedWith(0));
    EXPECT_TRUE(run.standardOutput.starts_with("Usage: ")) << run.standardOutput;
  }
}

}  // namespace
}  // namespace kvztest
