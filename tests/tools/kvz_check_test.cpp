// kvz-check, run as the real program on small questionnaires written to a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/questionnaire.h"
#include "support/texts.h"
#include "support/tool_run.h"
#include "support/workspace.h"

namespace {

using kvztest::crlfLines;
using kvztest::exitedWith;
using kvztest::Files;
using kvztest::item;
using kvztest::itemFile;
using kvztest::normsRows;
using kvztest::ToolRun;

// KVZ_SOURCE_DIR has to be a macro that expands to a string literal, because it is joined to the
// literal beside it at compile time.
const std::string demoData = KVZ_SOURCE_DIR "/examples/demo/data";

// Line `number` (1-based) of the norms file of the clean fixture.
std::string normsRow(std::size_t number) {
  static const std::vector<std::string> rows = normsRows();
  // A line number of 0 or past the last row throws out of at() rather than giving a wrong row.
  return rows.at(number - 1);
}

// A questionnaire with nothing wrong in it.
Files cleanFixture() {
  return kvztest::questionnaire(
      "2", itemFile({item("I like walks.", "1", "2"), item("I sleep well.", "2", "3")}),
      crlfLines({"Instructions", "Press ENTER to start"}), crlfLines(normsRows()));
}

// Replaces line `number` (1-based) of a CR LF file.
void setLine(Files& files, const std::string& name, std::size_t number, const std::string& text) {
  // The file is split, changed and joined again with CR LF after each line, so a case that needs
  // other line ends must set files[name] itself and not pass through here afterwards.
  std::vector<std::string> lines = kvztest::splitLines(files[name]);
  // The line must already exist, since at() throws otherwise. Lines are added by appending to the
  // file's text instead.
  lines.at(number - 1) = text;
  files[name] = crlfLines(lines);
}

struct Found {
  std::string file;
  int line;
  int column;
  std::string severity;
  std::string kind;
  friend bool operator==(const Found&, const Found&) = default;
};

// GoogleTest uses this operator to print the two lists when a comparison fails; without it the
// output would be raw bytes.
std::ostream& operator<<(std::ostream& out, const Found& found) {
  return out << found.file << ':' << found.line << ':' << found.column << ": " << found.severity
             << " [" << found.kind << ']';
}

// GoogleTest makes a new object of this class for each test, so each test starts with its own
// folder. The usual path is to change a copy of the clean fixture, write() it, run the program
// with check() and, for a JSON report, read the result through faults().
class KvzCheck : public ::testing::Test {
 protected:
  void write(const Files& files) const { workspace_.write(files); }
  // kvz-check with these arguments, in the folder of the test.
  ToolRun checkWith(const std::vector<std::string>& arguments) const {
    return kvztest::runTool(workspace_.path(), KVZ_CHECK_BINARY, arguments);
  }
  // kvz-check with these options on the folder of the test, named by its path.
  ToolRun check(std::vector<std::string> options = {}) const {
    // The folder goes last, after the options. A test that names another folder, or none, calls
    // checkWith() instead.
    options.push_back(folder_);
    return checkWith(options);
  }
  // The faults of a --json report, with the folder taken off the file names.
  std::vector<Found> faults(const std::string& json) {
    // The pattern fits the report's exact form: these five keys in this order, with no blanks
    // between them. Whatever follows the kind, such as the message, is left unread. The raw string
    // needs its own delimiter because the pattern itself contains a parenthesis followed by a
    // quote, which would end a plain one.
    static const std::regex diagnostic(
        R"re(\{"file":"([^"]*)","line":(\d+),"column":(\d+),"severity":"(\w+)","kind":"([a-z0-9-]+)")re");
    const std::string prefix = folder_ + "/";
    std::vector<Found> found;
    for (auto it = std::sregex_iterator(json.begin(), json.end(), diagnostic);
         it != std::sregex_iterator(); ++it) {
      std::string file = (*it)[1];
      // The prefix is taken off only at the start of a name. A file outside the folder, such as
      // /proc/self/mem, keeps its full path, and a name reported as it was given on the command
      // line stays as it is.
      if (file.rfind(prefix, 0) == 0) file.erase(0, prefix.size());
      found.push_back({file, std::stoi((*it)[2]), std::stoi((*it)[3]), (*it)[4], (*it)[5]});
    }
    return found;
  }

  kvztest::Workspace workspace_;  // a fresh folder, removed after the test
  // Initialised from workspace_, so it must stay declared after it: members are initialised in the
  // order of their declaration.
  std::string folder_ = workspace_.path();
};

TEST_F(KvzCheck, ACleanQuestionnairePasses) {
  write(cleanFixture());
  const ToolRun run = check();
  EXPECT_EQ(run.status, exitedWith(0)) << run.standardOutput;
  // The colons matter: the summary line contains the words "errors" and "warnings" even for a
  // clean questionnaire, so a search for the bare word would match it.
  EXPECT_EQ(run.standardOutput.find(": error:"), std::string::npos) << run.standardOutput;
  EXPECT_EQ(run.standardOutput.find(": warning:"), std::string::npos) << run.standardOutput;
  EXPECT_NE(run.standardOutput.find("kvz-check: 0 errors, 0 warnings\n"), std::string::npos)
      << run.standardOutput;
}

TEST_F(KvzCheck, TheDemoQuestionnairePassesWithoutError) {
  const ToolRun run = checkWith({"--json", demoData});
  EXPECT_EQ(run.status, exitedWith(0)) << run.standardOutput;
  for (const Found& found : faults(run.standardOutput)) {
    // Warnings are accepted here; a fault of severity error fails the test and is printed with its
    // place.
    EXPECT_NE(found.severity, "error") << found;
  }
}

// One broken fixture per kind of fault: each is found at its file, line and column, with its
// severity, and nothing else is reported.
struct FaultCase {
  // Also becomes the last part of the test's name, see the instantiation below.
  std::string name;
  // Changes a fresh copy of the clean fixture in place, before it is written to the folder.
  std::function<void(Files&)> breakIt;
  // The whole list in the order of the report. An empty list means that the changed questionnaire
  // must still pass without a fault.
  std::vector<Found> expected;
};

// GoogleTest calls this to print a case. The struct has no output operator, so without it the case
// would be shown as a dump of its bytes.
void PrintTo(const FaultCase& faultCase, std::ostream* out) {
  *out << faultCase.name;
}

// One character more than the 80 that a line may have, so the fault is expected at column 81, the
// first character past the limit.
const std::string tooLong(81, 'x');

// A scales file that names every scale: a byte order mark and a comment, then the 28 lines
// (lines 2 to 29: A on line 2, X on line 18, T11 on line 29), with `edit` applied to the lines
// and CR LF line ends.
std::string scalesFile(const std::function<void(std::vector<std::string>&)>& edit = nullptr) {
  const std::vector<std::string>& labels = kvztest::scaleLabels;
  std::vector<std::string> lines = {"# názvy škál"};
  for (std::size_t i = 0; i < labels.size(); ++i) {
    lines.push_back(labels[i] + "\tškála " + labels[i] +
                    (i < 16 ? "\tmálo " + labels[i] + "\thodně " + labels[i] : ""));
  }
  if (edit) edit(lines);
  std::string file = "\xEF\xBB\xBF";
  for (const std::string& line : lines) file += line + "\r\n";
  return file;
}

// The characters: `count` times "ž" (two bytes each), so that characters, not bytes, count.
std::string zhs(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += "ž";
  return text;
}

const std::vector<FaultCase> faultCases = {
    // kvz.cfg
    {"ConfigurationMissing",
     [](Files& f) { f.erase("kvz.cfg"); },
     {{"kvz.cfg", 0, 0, "error", "missing-file"}}},
    {"ConfigurationOfFourLines",
     [](Files& f) {
       f["kvz.cfg"] = crlfLines({"2", "0", "items.txt", "instr.txt"});
     },
     {{"kvz.cfg", 5, 1, "error", "too-few-lines"}}},
    {"ItemCountWithTrailingBlank",
     [](Files& f) { setLine(f, "kvz.cfg", 1, "2 "); },
     {{"kvz.cfg", 1, 2, "error", "not-a-number"}}},
    {"ItemCountWithLetters",
     [](Files& f) { setLine(f, "kvz.cfg", 1, "2x"); },
     {{"kvz.cfg", 1, 2, "error", "not-a-number"}}},
    {"PauseCountWithTab",
     [](Files& f) { setLine(f, "kvz.cfg", 2, "\t5"); },
     {{"kvz.cfg", 2, 1, "error", "not-a-number"}}},
    {"ItemCountInHexadecimal",
     [](Files& f) { setLine(f, "kvz.cfg", 1, "$2"); },
     {{"kvz.cfg", 1, 1, "warning", "hexadecimal"}}},
    {"ItemCountBelowOne",
     [](Files& f) { setLine(f, "kvz.cfg", 1, "0"); },
     {{"kvz.cfg", 1, 1, "error", "item-count-range"}}},
    {"ItemCountAbove210",
     [](Files& f) { setLine(f, "kvz.cfg", 1, "211"); },
     {{"kvz.cfg", 1, 1, "error", "item-count-range"},
      {"items.txt", 29, 1, "error", "too-few-items"}}},
    {"ItemCount206",
     [](Files& f) { setLine(f, "kvz.cfg", 1, "206"); },
     {{"kvz.cfg", 1, 1, "error", "item-count-over-respondent"},
      {"items.txt", 29, 1, "error", "too-few-items"}}},
    {"ItemCount210",
     [](Files& f) { setLine(f, "kvz.cfg", 1, "210"); },
     {{"kvz.cfg", 1, 1, "error", "item-count-over-respondent"},
      {"items.txt", 29, 1, "error", "too-few-items"}}},
    {"ItemCount205",
     [](Files& f) { setLine(f, "kvz.cfg", 1, "205"); },
     {{"items.txt", 29, 1, "error", "too-few-items"}}},
    {"CharactersPastTheFifteenth",
     [](Files& f) { setLine(f, "kvz.cfg", 2, "000000000000000005"); },
     {{"kvz.cfg", 2, 16, "error", "long-line"}}},
    {"FileNameWithTrailingBlank",
     [](Files& f) { setLine(f, "kvz.cfg", 3, "items.txt "); },
     {{"kvz.cfg", 3, 10, "error", "blank-in-name"}}},
    {"FileThatDoesNotExist",
     [](Files& f) { setLine(f, "kvz.cfg", 5, "normy.txt"); },
     {{"kvz.cfg", 5, 1, "error", "missing-file"}}},
    {"FileNameOfAFolder",
     [](Files& f) { setLine(f, "kvz.cfg", 4, "."); },
     {{"kvz.cfg", 4, 1, "error", "missing-file"}}},
    {"EmptyItemFileName",
     [](Files& f) { setLine(f, "kvz.cfg", 3, ""); },
     {{"kvz.cfg", 3, 1, "error", "empty-name"}}},
    {"LinesAfterTheFifth",
     [](Files& f) { f["kvz.cfg"] += crlfLines({"40"}); },
     {{"kvz.cfg", 6, 1, "warning", "extra-lines"}}},
    // Instruction file
    {"InstructionsOver18Lines",
     [](Files& f) { f["instr.txt"] = crlfLines(std::vector<std::string>(19, "text")); },
     {{"instr.txt", 19, 1, "warning", "extra-lines"}}},
    {"InstructionLineOver80",
     [](Files& f) { setLine(f, "instr.txt", 2, tooLong); },
     {{"instr.txt", 2, 81, "warning", "long-line"}}},
    {"CtrlZBeforeTheEnd",
     [](Files& f) { f["instr.txt"] = crlfLines({"Instructions"}) + "\x1A" + crlfLines({"lost"}); },
     {{"instr.txt", 2, 1, "error", "ctrl-z"}}},
    // Item file
    {"FewerItemsThanTheCount",
     [](Files& f) { setLine(f, "kvz.cfg", 1, "3"); },
     {{"items.txt", 29, 1, "error", "too-few-items"}}},
    {"ItemLinesAfterTheLastItem",
     [](Files& f) { setLine(f, "kvz.cfg", 1, "1"); },
     {{"items.txt", 15, 1, "warning", "extra-lines"}}},
    {"ItemLineOver80",
     [](Files& f) { setLine(f, "items.txt", 16, tooLong); },
     {{"items.txt", 16, 81, "warning", "long-line"}}},
    {"ScaleWithTrailingBlank",
     [](Files& f) { setLine(f, "items.txt", 13, "1 "); },
     {{"items.txt", 13, 2, "error", "scale-not-a-number"}}},
    {"ScaleOutOfRange",
     [](Files& f) { setLine(f, "items.txt", 27, "29"); },
     {{"items.txt", 27, 1, "error", "scale-out-of-range"}}},
    {"KeyLineEmpty",
     [](Files& f) { setLine(f, "items.txt", 14, ""); },
     {{"items.txt", 14, 1, "error", "key-not-a-number"}}},
    {"KeyOutOfRange",
     [](Files& f) { setLine(f, "items.txt", 28, "4"); },
     {{"items.txt", 28, 1, "error", "key-out-of-range"}}},
    {"ExtraLineShiftsTheItems",
     [](Files& f) {
       // The count must match the three items written below, or a fault about the number of items
       // would join the one under test.
       setLine(f, "kvz.cfg", 1, "3");
       std::vector<std::string> lines = kvztest::itemLines(
           {item("One.", "1", "1"), item("Two.", "3", "2"), item("Three.", "4", "3")});
       lines.insert(lines.begin() + 14 + 2, "an extra line");  // inside item 2
       f["items.txt"] = crlfLines(lines);
     },
     {{"items.txt", 15, 1, "error", "shifted-items"},
      {"items.txt", 43, 1, "warning", "extra-lines"}}},
    {"MissingLineShiftsTheItems",
     [](Files& f) {
       setLine(f, "kvz.cfg", 1, "3");
       std::vector<std::string> lines = kvztest::itemLines(
           {item("One.", "1", "1"), item("Two.", "3", "2"), item("Three.", "4", "3")});
       lines.erase(lines.begin() + 14 + 6);  // the first answer of item 2
       // Brings the file back to 42 lines. Without it the file would also be a line short for
       // three items, and the shift would not be the sole fault.
       lines.push_back("");
       f["items.txt"] = crlfLines(lines);
     },
     {{"items.txt", 15, 1, "error", "shifted-items"}}},
    {"ScaleAbove26",
     [](Files& f) {
       // Nine items are asked for because the ninth is the one that trips the limit. The fault is
       // placed on its scale line, 8 * 14 + 13 = 125.
       setLine(f, "kvz.cfg", 1, "9");
       f["items.txt"] = itemFile(std::vector<kvztest::Item>(9, item("Yes?", "5", "2")));
     },
     {{"items.txt", 8 * 14 + 13, 1, "error", "scale-over-26"}}},
    // Norms file
    {"NormsOf269Lines",
     [](Files& f) { f["norms.txt"] = crlfLines(normsRows(269)); },
     {{"norms.txt", 270, 1, "error", "too-few-lines"}}},
    {"NormsWithLfOnlyLineEnds",
     [](Files& f) {
       std::string text;
       for (const std::string& row : normsRows()) text += row + "\n";
       f["norms.txt"] = text;
     },
     {{"norms.txt", 1, 65, "error", "lf-only"}}},
    {"NormScoreLeftAligned",
     [](Files& f) { setLine(f, "norms.txt", 28, "1   " + normsRow(28).substr(4)); },
     {{"norms.txt", 28, 1, "error", "not-right-aligned"}}},
    {"NormsBlankField",
     [](Files& f) {
       // Columns 5 to 8 become four blanks, and the rest of the row keeps its place and length.
       // This gives a blank field at column 5 and not a short row.
       setLine(f, "norms.txt", 1, normsRow(1).substr(0, 4) + "    " + normsRow(1).substr(8));
     },
     {{"norms.txt", 1, 5, "error", "blank-field"}}},
    {"NormsFieldNotANumber",
     [](Files& f) { setLine(f, "norms.txt", 3, normsRow(3).substr(0, 60) + "  x1"); },
     {{"norms.txt", 3, 61, "error", "not-a-number"}}},
    {"NormsShortRow",
     [](Files& f) { setLine(f, "norms.txt", 4, normsRow(4).substr(0, 60)); },
     {{"norms.txt", 4, 61, "error", "short-row"}}},
    {"NormsEmptyRow",
     [](Files& f) { setLine(f, "norms.txt", 200, ""); },
     {{"norms.txt", 200, 1, "error", "empty-row"}}},
    {"NormsRowPast64",
     [](Files& f) { setLine(f, "norms.txt", 5, normsRow(5) + "   9"); },
     {{"norms.txt", 5, 65, "warning", "long-row"}}},
    {"NormScoreFalls",
     [](Files& f) {
       setLine(f, "norms.txt", 2, normsRow(2).substr(0, 8) + "   0" + normsRow(2).substr(12));
     },
     {{"norms.txt", 2, 9, "warning", "falling-norm"}}},
    {"NormsLinesAfter270",
     [](Files& f) { f["norms.txt"] += crlfLines({normsRow(1)}); },
     {{"norms.txt", 271, 1, "warning", "extra-lines"}}},
    // Every text file
    {"SavedInUtf8",
     [](Files& f) { setLine(f, "instr.txt", 2, "Za\xC4\x8Dn\xC4\x9Bte"); },
     {{"instr.txt", 2, 3, "error", "utf-8"}}},
    {"ControlByteInInstructions",
     [](Files& f) {
       // The literal is split because a hexadecimal escape takes in every hexadecimal digit that
       // follows: written in one piece, the E of ENTER would become part of the escape. The line
       // holds two control bytes, but the file gets a single warning, at the first of them.
       setLine(f, "instr.txt", 2,
               "Press\x01"
               "ENTER\x1B[2J");
     },
     {{"instr.txt", 2, 6, "warning", "control-byte"}}},
    {"BellInAnItem",
     [](Files& f) { setLine(f, "items.txt", 2, "ano\x07"); },
     {{"items.txt", 2, 4, "warning", "control-byte"}}},
    {"DeleteByteInNorms",
     [](Files& f) { f["norms.txt"] += "\x7F"; },
     {{"norms.txt", 271, 1, "warning", "control-byte"},
      {"norms.txt", 271, 1, "warning", "extra-lines"}}},
    {"ControlByteInKvzCfg",
     [](Files& f) { setLine(f, "kvz.cfg", 2, "0\x0C"); },
     {{"kvz.cfg", 2, 2, "warning", "control-byte"}, {"kvz.cfg", 2, 2, "error", "not-a-number"}}},
    {"TabAndLineEndsAreNoControlBytes",
     [](Files& f) { setLine(f, "instr.txt", 2, "\tPress ENTER"); },
     {}},
    {"LineEndWithoutCr",
     [](Files& f) { f["instr.txt"] = "Instructions\n" + crlfLines({"Press ENTER"}); },
     {{"instr.txt", 1, 13, "error", "lf-without-cr"}}},
    // A file that opens but cannot be read (reading /proc/self/mem at its start fails with
    // EIO) is a fault of its own; the files around it are checked all the same.
    {"ItemFileThatCannotBeRead",
     [](Files& f) {
       // The name has 14 characters, so it fits the fifteen that kvz.cfg allows on a line and adds
       // no long-line fault.
       setLine(f, "kvz.cfg", 3, "/proc/self/mem");
       // A second fault in the file that is checked after the unreadable one, to show that the
       // check goes on.
       setLine(f, "norms.txt", 4, normsRow(4).substr(0, 60));
     },
     {{"/proc/self/mem", 0, 0, "error", "unreadable-file"},
      {"norms.txt", 4, 61, "error", "short-row"}}},
    {"NormsFileThatCannotBeRead",
     [](Files& f) {
       setLine(f, "kvz.cfg", 5, "/proc/self/mem");
       // Here the sound but faulty item file comes before the unreadable norms file, so its fault
       // must be listed first.
       setLine(f, "items.txt", 28, "4");
     },
     {{"items.txt", 28, 1, "error", "key-out-of-range"},
      {"/proc/self/mem", 0, 0, "error", "unreadable-file"}}},
    // The scales file
    {"ScalesFileClean", [](Files& f) { f["skaly.txt"] = scalesFile(); }, {}},
    {"ScalesFileLfOnlyWithBlankLines",
     [](Files& f) {
       std::string file = scalesFile([](auto& lines) { lines.insert(lines.begin() + 3, ""); });
       // Removes each CR, which leaves bare LF ends. Unlike the norms file and kvz.cfg, the scales
       // file may have them.
       std::erase(file, '\r');
       f["skaly.txt"] = file;
     },
     {}},
    {"ScalesFileUnknownLabel",
     [](Files& f) { f["skaly.txt"] = scalesFile([](auto& lines) { lines.push_back("Q5\tnic"); }); },
     {{"skaly.txt", 30, 1, "error", "unknown-label"}}},
    {"ScalesFileLowerCaseLabel",
     [](Files& f) {
       f["skaly.txt"] = scalesFile([](auto& lines) { lines[13] = "  q1\tx\ty\tz"; });
     },
     {{"skaly.txt", 0, 0, "error", "missing-scale"},
      {"skaly.txt", 14, 3, "error", "unknown-label"}}},
    {"ScalesFileMissingScales",
     [](Files& f) {
       // The two last scales go, yet a single fault is expected for both of them.
       f["skaly.txt"] = scalesFile([](auto& lines) { lines.erase(lines.end() - 2, lines.end()); });
     },
     {{"skaly.txt", 0, 0, "error", "missing-scale"}}},
    {"ScalesFileDuplicateLabel",
     [](Files& f) {
       f["skaly.txt"] = scalesFile([](auto& lines) { lines.push_back("A\tznovu\ta\tb"); });
     },
     {{"skaly.txt", 30, 1, "error", "duplicate-label"}}},
    {"ScalesFileNameOf40CharactersFits",
     [](Files& f) {
       // Exactly at both limits, 40 characters for the name and 30 for each end. In bytes these
       // are 80 and 60, so a check that counted bytes would report them.
       f["skaly.txt"] = scalesFile(
           [](auto& lines) { lines[2] = "B\t" + zhs(40) + "\t" + zhs(30) + "\t" + zhs(30); });
     },
     {}},
    {"ScalesFileNameOver40Characters",
     [](Files& f) {
       // One character over the limit. The fault is placed at the start of the name, column 3,
       // after "B" and the tab.
       f["skaly.txt"] = scalesFile([](auto& lines) { lines[2] = "B\t" + zhs(41) + "\ta\tb"; });
     },
     {{"skaly.txt", 3, 3, "error", "name-too-long"}}},
    {"ScalesFileEndsOver30Characters",
     [](Files& f) {
       // Limits count characters but columns count bytes. "A", a tab, "name" and a tab take 7
       // bytes, so the first end starts at column 8; its 31 letters take 62 bytes and a tab
       // follows, so the second starts at 8 + 62 + 1 = 71.
       f["skaly.txt"] =
           scalesFile([](auto& lines) { lines[1] = "A\tname\t" + zhs(31) + "\t" + zhs(31); });
     },
     {{"skaly.txt", 2, 8, "error", "end-too-long"},
      {"skaly.txt", 2, 8 + 62 + 1, "error", "end-too-long"}}},
    {"ScalesFileEndsOnAFurtherScale",
     [](Files& f) {
       // X is the first scale after the sixteen primary ones and may have no end words. The fault
       // is at the first of them: "X", a tab, "souhrn" and a tab take 9 bytes, hence column 10.
       f["skaly.txt"] = scalesFile([](auto& lines) { lines[17] = "X\tsouhrn\tmálo\thodně"; });
     },
     {{"skaly.txt", 18, 10, "error", "ends-on-further-scale"}}},
    {"ScalesFilePrimaryScaleWithoutEnds",
     [](Files& f) { f["skaly.txt"] = scalesFile([](auto& lines) { lines[16] = "Q4\tnapětí"; }); },
     {{"skaly.txt", 17, 12, "warning", "no-end-words"}}},
    {"ScalesFileLabelWithoutName",
     [](Files& f) { f["skaly.txt"] = scalesFile([](auto& lines) { lines[18] = "T1"; }); },
     {{"skaly.txt", 19, 3, "error", "no-name"}}},
    {"ScalesFileNotUtf8",
     [](Files& f) {
       // The byte 0xA7 cannot begin a character in UTF-8, so the fault is at column 4, where it
       // stands. The line does not count as naming its scale either, which is why a missing scale
       // is reported as well.
       f["skaly.txt"] = scalesFile([](auto& lines) { lines[4] = "E\tn\xA7zev\ta\tb"; });
     },
     {{"skaly.txt", 0, 0, "error", "missing-scale"}, {"skaly.txt", 5, 4, "error", "not-utf8"}}},
    {"ConfigurationWithLfOnly",
     [](Files& f) { f["kvz.cfg"] = "2\n0\nitems.txt\ninstr.txt\nnorms.txt\n"; },
     {{"kvz.cfg", 1, 2, "error", "lf-only"},
      {"kvz.cfg", 1, 2, "error", "not-a-number"},
      {"kvz.cfg", 4, 2, "error", "long-line"},
      {"kvz.cfg", 6, 1, "error", "too-few-lines"}}},
};

// The first base gives the folder and the helpers, the second gives GetParam(), the case to run.
class KvzCheckFault : public KvzCheck, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(KvzCheckFault, IsReportedAtItsPlace) {
  Files files = cleanFixture();
  GetParam().breakIt(files);
  write(files);
  const ToolRun run = check({"--json"});
  // Compares the complete lists, so a fault too many, one too few or two in another order all fail
  // the case.
  EXPECT_EQ(faults(run.standardOutput), GetParam().expected) << run.standardOutput;
  bool anyError = false;
  // Warnings alone leave the exit status at 0; one error among the expected faults makes it 1.
  for (const Found& found : GetParam().expected) anyError |= found.severity == "error";
  EXPECT_EQ(run.status, exitedWith(anyError ? 1 : 0));
}

// Without this function the cases would be numbered. GoogleTest accepts only letters, digits and
// underscores in such a name and needs each to be different, so a new case must be named
// accordingly.
INSTANTIATE_TEST_SUITE_P(Fixtures, KvzCheckFault, ::testing::ValuesIn(faultCases),
                         [](const auto& info) { return info.param.name; });

// --scales FILE is checked in place of the folder's skaly.txt, by its name as given; one that
// is not there or is a folder is an error, and so is a folder named skaly.txt.
TEST_F(KvzCheck, ChecksTheScalesFileGivenInPlaceOfTheFolders) {
  // The two scales files carry faults of different kinds, an unknown label and a duplicate one, so
  // the report shows which of them was read.
  Files files = cleanFixture();
  files["skaly.txt"] = scalesFile([](auto& lines) { lines.push_back("Z\tnic"); });
  files["names.txt"] = scalesFile([](auto& lines) { lines.push_back("A\tznovu"); });
  write(files);
  std::filesystem::create_directory(workspace_.pathOf("folder"));
  struct GivenCase {
    std::vector<std::string> arguments;
    std::vector<Found> expected;
  };
  // The first case gives no --scales and finds the fault of skaly.txt. In the others that fault
  // must be absent, even when the file given cannot be used: the folder's own file is no fallback.
  // Both spellings of the option are tried, with a blank and with an equals sign.
  const GivenCase cases[] = {
      {{"--json", folder_}, {{"skaly.txt", 30, 1, "error", "unknown-label"}}},
      {{"--json", "--scales", "names.txt", folder_},
       {{"names.txt", 30, 1, "error", "duplicate-label"}}},
      {{"--json", "--scales=missing.txt", folder_},
       {{"missing.txt", 0, 0, "error", "missing-file"}}},
      {{"--json", "--scales", "folder", folder_}, {{"folder", 0, 0, "error", "missing-file"}}},
  };
  for (const GivenCase& c : cases) {
    // The argument before the folder tells the cases apart: the scales file in three of them,
    // --json in the first. A case therefore needs at least two arguments.
    SCOPED_TRACE(c.arguments[c.arguments.size() - 2]);
    const ToolRun run = checkWith(c.arguments);
    EXPECT_EQ(run.status, exitedWith(1));
    EXPECT_EQ(faults(run.standardOutput), c.expected) << run.standardOutput;
  }
  // The file has to go first, because a folder cannot be made under a name that a file holds.
  workspace_.remove("skaly.txt");
  std::filesystem::create_directory(workspace_.pathOf("skaly.txt"));
  const ToolRun run = check({"--json"});
  EXPECT_EQ(faults(run.standardOutput),
            (std::vector<Found>{{"skaly.txt", 0, 0, "error", "missing-file"}}))
      << run.standardOutput;
}

// The compiler-style form: the place, the severity, the message, then the summary.
TEST_F(KvzCheck, TextReportHasCompilerStyleLinesAndASummary) {
  Files files = cleanFixture();
  setLine(files, "items.txt", 13, "1 ");
  setLine(files, "instr.txt", 2, tooLong);
  write(files);
  const ToolRun run = check();
  EXPECT_EQ(run.status, exitedWith(1));
  const std::string prefix = folder_ + "/";
  EXPECT_NE(run.standardOutput.find(prefix + "items.txt:13:2: error: the scale line \"1 \" is not "
                                             "a number (a blank after the number at column 2)"),
            std::string::npos)
      << run.standardOutput;
  // Checks the place and the severity up to the start of the message; the wording of the messages
  // has a test of its own below.
  EXPECT_NE(run.standardOutput.find(prefix + "instr.txt:2:81: warning: "), std::string::npos);
  // One error and one warning, so both words must be in the singular.
  EXPECT_NE(run.standardOutput.find("kvz-check: 1 error, 1 warning\n"), std::string::npos);
}

// The messages say what kvz will do and how to put it right, with the line's columns.
TEST_F(KvzCheck, MessagesNameTheEffectAndTheFix) {
  // The word FOLDER in a message stands for the path of the test's folder, which is not known
  // until the test runs. The two UTF-8 cases differ in the command expected: with CR LF ends it
  // has --crlf, and for the text without a line end it does not.
  const struct {
    const char* name;
    std::function<void(Files&)> breakIt;
    std::string message;  // a line of the text report, after "FOLDER/"
  } cases[] = {
      {"ItemCount206", [](Files& f) { setLine(f, "kvz.cfg", 1, "206"); },
       "kvz.cfg:1:1: error: the item count 206 is above 205: the mark of item 206 is written over "
       "the respondent's name in the answer file; a run holds at most 205 items with its "
       "respondent intact"},
      {"ItemCount207", [](Files& f) { setLine(f, "kvz.cfg", 1, "207"); },
       "kvz.cfg:1:1: error: the item count 207 is above 205: the marks of items 206 to 207 are "
       "written over the respondent's name and gender in the answer file, so the gender is lost "
       "from every result file; a run holds at most 205 items with its respondent intact"},
      {"ItemCount210", [](Files& f) { setLine(f, "kvz.cfg", 1, "210"); },
       "kvz.cfg:1:1: error: the item count 210 is above 205: the marks of items 206 to 210 are "
       "written over the respondent's name, gender, age, date and code in the answer file, so "
       "gender and age are lost from every result file; a run holds at most 205 items with its "
       "respondent intact"},
      {"Utf8", [](Files& f) { setLine(f, "instr.txt", 2, "Za\xC4\x8Dn\xC4\x9Bte"); },
       "instr.txt:2:3: error: the file is saved in UTF-8: the test shows \xC4\x8D as \"─ĺ\"; "
       "convert it to the Kamenický code page with: kvz-recode --to-kamenicky --crlf "
       "FOLDER/instr.txt FOLDER/instr.txt"},
      {"Utf8WithLfLineEnds", [](Files& f) { f["instr.txt"] = "Za\xC4\x8Dn\xC4\x9Bte"; },
       "instr.txt:1:3: error: the file is saved in UTF-8: the test shows \xC4\x8D as \"─ĺ\"; "
       "convert it to the Kamenický code page with: kvz-recode --to-kamenicky "
       "FOLDER/instr.txt FOLDER/instr.txt"},
      {"ControlBytes",
       [](Files& f) {
         // Split after the first escape for the same reason as in the table above. The message
         // names the first control byte and gives the number in the file, two.
         setLine(f, "instr.txt", 2,
                 "Press\x01"
                 "ENTER\x1B[2J");
       },
       "instr.txt:2:6: warning: a control byte 0x01: on a terminal kvz shows it as ☺, and "
       "redirected output carries the byte (2 control bytes in this file)"},
      {"Bell", [](Files& f) { setLine(f, "items.txt", 2, "ano\x07"); },
       "items.txt:2:4: warning: a control byte 0x07: kvz sends it to the terminal, which rings "
       "its bell"},
      {"ShortRowWithoutQ4", [](Files& f) { setLine(f, "norms.txt", 4, normsRow(4).substr(0, 60)); },
       "norms.txt:4:61: error: the row ends after 60 of 64 characters: the norm score of scale Q4 "
       "for raw score 3, women aged 19 or less, reads 0"},
      {"ShortRow", [](Files& f) { setLine(f, "norms.txt", 4, normsRow(4).substr(0, 56)); },
       "norms.txt:4:57: error: the row ends after 56 of 64 characters: the norm scores of scales "
       "Q3 to Q4 for raw score 3, women aged 19 or less, read 0"},
      {"NormsFieldColumnOfTheLine",
       [](Files& f) { setLine(f, "norms.txt", 3, normsRow(3).substr(0, 60) + "  x1"); },
       "norms.txt:3:61: error: the field \"  x1\" is not a number (\"x\" at column 63 is not a "
       "digit) (columns 61-64, scale Q4, raw score 2, women aged 19 or less): the test reads 0"},
      {"OneItemMissing", [](Files& f) { setLine(f, "kvz.cfg", 1, "3"); },
       "items.txt:29:1: error: the file ends after 28 lines, 2 complete items; kvz.cfg asks for 3: "
       "item 3 is shown with empty lines and counts on no scale"},
      {"ItemsMissing", [](Files& f) { setLine(f, "kvz.cfg", 1, "4"); },
       "items.txt:29:1: error: the file ends after 28 lines, 2 complete items; kvz.cfg asks for 4: "
       "items 3 to 4 are shown with empty lines and count on no scale"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from the clean fixture again, so the change made by one case does not reach the next,
    // although they all write to the same folder.
    Files files = cleanFixture();
    c.breakIt(files);
    write(files);
    const ToolRun run = check();
    // The line end is part of what is looked for, so a message that goes on after the expected
    // text fails.
    std::string expected = folder_ + "/" + c.message + "\n";
    // Fills in the path wherever the message names it. The UTF-8 messages do so twice, once for
    // the input and once for the output of the command.
    for (std::size_t at; (at = expected.find("FOLDER")) != std::string::npos;) {
      expected.replace(at, 6, folder_);
    }
    EXPECT_NE(run.standardOutput.find(expected), std::string::npos) << run.standardOutput;
  }
}

// The fix that the UTF-8 error names works: after it the file passes.
TEST_F(KvzCheck, TheNamedRecodeCommandFixesAUtf8File) {
  for (const std::string lineEnd : {"\n", "\r\n"}) {
    SCOPED_TRACE(lineEnd == "\n" ? "LF" : "CR LF");
    Files files = cleanFixture();
    // The accented letters are two bytes each in UTF-8, and the same text is tried with both kinds
    // of line end.
    files["instr.txt"] = "Za\xC4\x8Dn\xC4\x9Bte" + lineEnd + "ENTER" + lineEnd;
    write(files);
    const ToolRun before = check();
    EXPECT_EQ(before.status, exitedWith(1));
    std::smatch command;
    // Takes the rest of the line after the program's name, so the arguments that are run are the
    // very ones the message gives to the user.
    ASSERT_TRUE(std::regex_search(before.standardOutput, command,
                                  std::regex("with: kvz-recode ([^\n]*)\n")))
        << before.standardOutput;
    std::vector<std::string> arguments;
    // Splits at white space and knows no shell quoting, so this relies on a folder path without
    // blanks.
    std::stringstream words(command[1].str());
    for (std::string word; words >> word;) arguments.push_back(word);
    // Input and output are the same file, so the command has to replace the file it reads.
    const ToolRun recode = kvztest::runTool(folder_, KVZ_RECODE_BINARY, arguments);
    ASSERT_EQ(recode.status, exitedWith(0)) << recode.standardError;
    const ToolRun after = check();
    EXPECT_EQ(after.status, exitedWith(0)) << after.standardOutput;
    // Both rounds end with the same bytes: each accented letter is now one byte, and the file that
    // had bare LF ends has CR LF.
    EXPECT_EQ(workspace_.read("instr.txt"), "Za\x87n\x88te\r\nENTER\r\n");
  }
}

// --json reports a folder that is missing, or no folder, as its fault: exit status 2 as
// without --json, but the report on standard output and nothing on standard error.
TEST_F(KvzCheck, JsonReportsAMissingFolderOrKvzCfg) {
  // A plain file, to be given where a folder is expected. It must be reported in the same way as a
  // name that does not exist.
  write({{"a-file", "text"}});
  for (const std::string& name : {folder_ + "/nothing", folder_ + "/a-file"}) {
    // Calls checkWith() because check() would add the test's own folder as a second one.
    const ToolRun run = checkWith({"--json", name});
    EXPECT_EQ(run.status, exitedWith(2));
    EXPECT_EQ(run.standardError, "");
    // rfind with position 0 looks at the start of the text alone, so this asks whether the output
    // begins with the report.
    EXPECT_EQ(run.standardOutput.rfind("{\"folder\":", 0), 0u) << run.standardOutput;
    EXPECT_NE(run.standardOutput.find("{\"file\":\"" + name +
                                      "\",\"line\":0,\"column\":0,\"severity\":\"error\","
                                      "\"kind\":\"missing-folder\""),
              std::string::npos)
        << run.standardOutput;
  }
  // Here the folder exists and merely lacks kvz.cfg. That is a fault in the questionnaire, not
  // wrong usage, so the status is 1 instead of 2 and the report has null for the configuration.
  const ToolRun noConfiguration = check({"--json"});
  EXPECT_EQ(noConfiguration.status, exitedWith(1));
  EXPECT_EQ(faults(noConfiguration.standardOutput),
            (std::vector<Found>{{"kvz.cfg", 0, 0, "error", "missing-file"}}));
  EXPECT_NE(noConfiguration.standardOutput.find("\"configuration\":null"), std::string::npos);
}

// kvz.cfg itself can open and fail to read; the message gives the system's reason.
TEST_F(KvzCheck, AConfigurationThatCannotBeReadIsReportedWithTheReason) {
  Files files = cleanFixture();
  files.erase("kvz.cfg");
  write(files);
  // The other files can be pointed elsewhere by a line of kvz.cfg, but the name kvz.cfg itself is
  // fixed, so a link takes its place. The clean one was dropped before writing, since a link
  // cannot be made over an existing file.
  std::filesystem::create_symlink("/proc/self/mem", workspace_.pathOf("kvz.cfg"));
  const ToolRun run = check();
  EXPECT_EQ(run.status, exitedWith(1)) << run.standardError;
  // A fault of the whole file has no line or column in the text form, where the severity follows
  // the name at once. The JSON form below gives 0 for both.
  EXPECT_NE(run.standardOutput.find(folder_ + "/kvz.cfg: error: the configuration file "
                                              "\"kvz.cfg\" cannot be read: Input/output error"),
            std::string::npos)
      << run.standardOutput;
  EXPECT_EQ(faults(check({"--json"}).standardOutput),
            (std::vector<Found>{{"kvz.cfg", 0, 0, "error", "unreadable-file"}}));
}

// Many faults of one kind are listed up to a limit in the text form, all of them in JSON.
TEST_F(KvzCheck, ManyFaultsOfOneKindAreCountedNotAllListed) {
  Files files = cleanFixture();
  std::vector<std::string> rows = normsRows();
  // Cutting 64 characters to 60 removes the last field, so each of the 270 rows gives one fault of
  // the same kind.
  for (std::string& row : rows) row = row.substr(0, 60);  // every row lacks the Q4 field
  files["norms.txt"] = crlfLines(rows);
  write(files);
  const ToolRun text = check();
  // 270 faults less the 260 counted in the note leaves ten listed. The summary still counts all
  // 270.
  EXPECT_NE(text.standardOutput.find(": note: 260 more faults of this kind not listed (short-row)"),
            std::string::npos)
      << text.standardOutput;
  EXPECT_NE(text.standardOutput.find("kvz-check: 270 errors, 0 warnings"), std::string::npos);
  EXPECT_EQ(faults(check({"--json"}).standardOutput).size(), 270u);
}

// The norm scores of a --json report: block, scale 1-16, raw score 0-26.
class ReportedNorms {
 public:
  // Cuts the table out of the report and collects its numbers in one flat list, ignoring the
  // brackets. If the table is not found the list stays empty, so a test should check size() before
  // it calls row(), which would throw.
  explicit ReportedNorms(const std::string& json) {
    const std::size_t start = json.find("\"norms\":[");
    // The table is an array in an array in an array, so three closing brackets in a row mark its
    // end.
    const std::size_t end = json.find("]]]", start);
    if (start == std::string::npos || end == std::string::npos) return;
    const std::string table = json.substr(start, end - start);
    static const std::regex number("-?[0-9]+");
    for (auto it = std::sregex_iterator(table.begin(), table.end(), number);
         it != std::sregex_iterator(); ++it) {
      values_.push_back(std::stoi(it->str()));
    }
  }
  std::size_t size() const { return values_.size(); }
  // The sixteen scores of one raw-score row of a block.
  std::vector<int> row(int block, int raw) const {
    std::vector<int> scores;
    for (int scale = 1; scale <= 16; ++scale) {
      // The scores lie by block, then scale, then raw score, so the 27 scores of one scale stand
      // together and a row of the norms file is gathered from every 27th value. For block 1 and
      // raw score 3 the first is at (1 * 16 + 0) * 27 + 3 = 435 and the next at 462.
      scores.push_back(values_.at(static_cast<std::size_t>((block * 16 + scale - 1) * 27 + raw)));
    }
    return scores;
  }

 private:
  std::vector<int> values_;
};

// The values that the checker says the test reads, on a questionnaire full of silent
// misreadings: spelled out as kvz's readers give them, so that a fault in a reader the checker
// shares with kvz shows here.
TEST_F(KvzCheck, ReportsTheValuesKvzReads) {
  Files files = cleanFixture();
  // The first line has leading blanks and a hexadecimal number. The second has 17 digits, two more
  // than are read.
  files["kvz.cfg"] =
      crlfLines({"  $3", "12345678901234567", "items.txt", "instr.txt", "norms.txt"});
  files["items.txt"] =
      itemFile({item("One.", " 5", "1 "), item("Two.", "$1C", "+2"), item("Three.", "7x", "-1")});
  std::vector<std::string> rows = normsRows();
  // In fields of four this is "  12", "  5 ", "  7 " and two blanks. Just the first is
  // right-aligned and whole; the other fields of the row are missing.
  rows[0] = "  12  5   7   ";     // short row, a cut field
  // Row 30 is raw score 3 of block 1, as 30 = 27 + 3. The four added characters push its last
  // score, 495, past column 64, so it is not read.
  rows[30] = "3   " + rows[30];   // left-aligned first field, long row
  // Row 100 is raw score 19 of block 3, as 100 = 3 * 27 + 19.
  rows[100] = " $1F -2  +5  ab";  // hexadecimal, signs, a field that is no number
  // Adds an empty line with a bare LF and a stray number after the last row. Neither may add to
  // the scores or change them.
  files["norms.txt"] = crlfLines(rows) + "\n 99\r\n";
  write(files);
  const ToolRun run = check({"--json"});
  ASSERT_EQ(run.status, exitedWith(1)) << run.standardOutput;
  for (const Found& found : faults(run.standardOutput)) EXPECT_NE(found.kind, "internal") << found;

  // "  $3" is 3; the pause line is cut to 15 digits, too many for a number.
  EXPECT_NE(run.standardOutput.find("\"configuration\":{\"itemCount\":3,\"pauseCount\":0,"),
            std::string::npos)
      << run.standardOutput;
  // " 5" is 5, "1 " with its trailing blank 0, "$1C" 28, "+2" 2, "7x" 0 and "-1" -1.
  EXPECT_NE(run.standardOutput.find("\"items\":[{\"item\":1,\"scale\":5,\"key\":0},"
                                    "{\"item\":2,\"scale\":28,\"key\":2},"
                                    "{\"item\":3,\"scale\":0,\"key\":-1}]"),
            std::string::npos)
      << run.standardOutput;

  const ReportedNorms norms(run.standardOutput);
  // Ten blocks of sixteen scales with 27 raw scores each, 4320 in all. The test must stop here if
  // the table is incomplete, since the rows below are found by position.
  ASSERT_EQ(norms.size(), 10u * 16u * 27u) << run.standardOutput;
  // A field with a trailing blank and a field cut short read as 0.
  EXPECT_EQ(norms.row(0, 0), (std::vector<int>{12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // Line 31: the left-aligned "3   " is 0 and pushes every score one field on.
  EXPECT_EQ(norms.row(1, 3), (std::vector<int>{0, 480, 481, 482, 483, 484, 485, 486, 487, 488, 489,
                                               490, 491, 492, 493, 494}));
  // Line 101: "$1F" is 31; " -2 " and " +5 " end in a blank.
  EXPECT_EQ(norms.row(3, 19), (std::vector<int>{31, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // The rows around them are read as written.
  EXPECT_EQ(norms.row(0, 1),
            (std::vector<int>{16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}));
  // The last row of the table: 9 * 27 + 26 = 269, and 269 * 16 = 4304 is its first score. It shows
  // that the damaged rows shifted nothing after them.
  EXPECT_EQ(norms.row(9, 26), (std::vector<int>{4304, 4305, 4306, 4307, 4308, 4309, 4310, 4311,
                                                4312, 4313, 4314, 4315, 4316, 4317, 4318, 4319}));
}

TEST_F(KvzCheck, ExitStatusesAndOptionsAreThoseOfGnuTools) {
  const ToolRun help = checkWith({"--help"});
  EXPECT_EQ(help.status, exitedWith(0));
  // Checks the first line of the help; what follows it is free to change.
  EXPECT_EQ(help.standardOutput.rfind("Usage: kvz-check [--json] [--scales FILE] [FOLDER]\n", 0),
            0u);
  const ToolRun version = checkWith({"--version"});
  EXPECT_EQ(version.status, exitedWith(0));
  EXPECT_EQ(version.standardOutput.rfind("kvz-check (kvz) ", 0), 0u);

  // An unknown long option, an unknown short one, two folders and a folder that does not exist.
  // Without --json these leave standard output empty and put the message on standard error, after
  // the program's name.
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"--frobnicate"}, {"-x"}, {folder_, folder_}, {folder_ + "/nothing"}}) {
    const ToolRun run = checkWith(arguments);
    EXPECT_EQ(run.status, exitedWith(2)) << arguments[0];
    EXPECT_TRUE(run.standardOutput.empty());
    EXPECT_EQ(run.standardError.rfind("kvz-check: ", 0), 0u) << run.standardError;
  }

  // Written only now, since none of the runs above needs a questionnaire in the folder.
  write(cleanFixture());
  const ToolRun json = check({"--json"});
  EXPECT_EQ(json.status, exitedWith(0));
  EXPECT_EQ(json.standardOutput.rfind("{\"folder\":", 0), 0u);
  EXPECT_NE(json.standardOutput.find("\"errors\":0,\"warnings\":0,\"diagnostics\":[]"),
            std::string::npos)
      << json.standardOutput;
  // Without a folder argument the working directory is checked.
  const ToolRun here = checkWith({});
  EXPECT_EQ(here.status, exitedWith(0)) << here.standardOutput;
}

}  // namespace
