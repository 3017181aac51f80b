// kvz-check, run as the real program on small questionnaires written to a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "control/configuration.h"
#include "items/item_loop.h"
#include "platform/numbers.h"
#include "platform/text_file.h"
#include "results/norms.h"
#include "support/tool_run.h"
#include "support/workspace.h"

namespace {

namespace fs = std::filesystem;

const std::string checkProgram = KVZ_BUILD_DIR "/src/tools/kvz-check/kvz-check";
const fs::path demoData = KVZ_SOURCE_DIR "/examples/demo/data";

// File name -> content: one questionnaire folder.
using Files = std::map<std::string, std::string>;

std::string crLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::vector<std::string> item(const std::string& statement, const std::string& scale,
                              const std::string& key) {
  return {"  " + statement, "",          "", "", "", "",    "    1  yes",
          "    2  ?",       "    3  no", "", "", "", scale, key};
}

std::string items(const std::vector<std::vector<std::string>>& records) {
  std::string text;
  for (const auto& record : records) text += crLf(record);
  return text;
}

// Sixteen right-aligned norm scores that rise with the raw score.
std::string normsRow(int rawScore) {
  std::string row;
  for (int scale = 1; scale <= 16; ++scale) {
    const std::string score = std::to_string(rawScore / 3 + 1);
    row += std::string(4 - score.size(), ' ') + score;
  }
  return row;
}

std::vector<std::string> normsRows(int count) {
  std::vector<std::string> rows;
  for (int line = 0; line < count; ++line) rows.push_back(normsRow(line % 27));
  return rows;
}

// A questionnaire with nothing wrong in it.
Files cleanFixture() {
  return {{"kvz.cfg", crLf({"2", "0", "items.txt", "instr.txt", "norms.txt"})},
          {"instr.txt", crLf({"Instructions", "Press ENTER to start"})},
          {"items.txt", items({item("I like walks.", "1", "2"), item("I sleep well.", "2", "3")})},
          {"norms.txt", crLf(normsRows(270))}};
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// Replaces line `number` (1-based) of a CR LF file.
void setLine(Files& files, const std::string& name, std::size_t number, const std::string& text) {
  std::vector<std::string> lines = linesOf(files[name]);
  lines.at(number - 1) = text;
  files[name] = crLf(lines);
}

struct Found {
  std::string file;
  int line;
  int column;
  std::string severity;
  std::string kind;
  friend bool operator==(const Found&, const Found&) = default;
};

std::ostream& operator<<(std::ostream& out, const Found& found) {
  return out << found.file << ':' << found.line << ':' << found.column << ": " << found.severity
             << " [" << found.kind << ']';
}

class KvzCheck : public ::testing::Test {
 protected:
  void write(const Files& files) {
    for (const auto& [name, content] : files) {
      std::ofstream(folder_ / name, std::ios::binary) << content;
    }
  }
  ToolRun check(std::vector<std::string> options = {}) {
    options.push_back(folder_.string());
    return runTool(checkProgram, options);
  }
  // The faults of a --json report, with the folder taken off the file names.
  std::vector<Found> faults(const std::string& json) {
    static const std::regex diagnostic(
        R"re(\{"file":"([^"]*)","line":(\d+),"column":(\d+),"severity":"(\w+)","kind":"([a-z0-9-]+)")re");
    const std::string prefix = folder_.string() + "/";
    std::vector<Found> found;
    for (auto it = std::sregex_iterator(json.begin(), json.end(), diagnostic);
         it != std::sregex_iterator(); ++it) {
      std::string file = (*it)[1];
      if (file.rfind(prefix, 0) == 0) file.erase(0, prefix.size());
      found.push_back({file, std::stoi((*it)[2]), std::stoi((*it)[3]), (*it)[4], (*it)[5]});
    }
    return found;
  }

  kvztest::Workspace workspace_;  // a fresh folder, removed after the test
  fs::path folder_ = workspace_.path();
};

TEST_F(KvzCheck, ACleanQuestionnairePasses) {
  write(cleanFixture());
  const ToolRun run = check();
  EXPECT_EQ(run.exitStatus, 0) << run.standardOutput;
  EXPECT_EQ(run.standardOutput.find(": error:"), std::string::npos) << run.standardOutput;
  EXPECT_EQ(run.standardOutput.find(": warning:"), std::string::npos) << run.standardOutput;
  EXPECT_NE(run.standardOutput.find("kvz-check: 0 errors, 0 warnings\n"), std::string::npos)
      << run.standardOutput;
}

TEST_F(KvzCheck, TheDemoQuestionnairePassesWithoutError) {
  const ToolRun run = runTool(checkProgram, {"--json", demoData.string()});
  EXPECT_EQ(run.exitStatus, 0) << run.standardOutput;
  for (const Found& found : faults(run.standardOutput)) {
    EXPECT_NE(found.severity, "error") << found;
  }
}

// One broken fixture per kind of fault: each is found at its file, line and column, with its
// severity, and nothing else is reported.
struct FaultCase {
  std::string name;
  std::function<void(Files&)> breakIt;
  std::vector<Found> expected;
};

void PrintTo(const FaultCase& faultCase, std::ostream* out) {
  *out << faultCase.name;
}

const std::string tooLong(81, 'x');

const std::vector<FaultCase> faultCases = {
    // kvz.cfg
    {"ConfigurationMissing",
     [](Files& f) { f.erase("kvz.cfg"); },
     {{"kvz.cfg", 0, 0, "error", "missing-file"}}},
    {"ConfigurationOfFourLines",
     [](Files& f) {
       f["kvz.cfg"] = crLf({"2", "0", "items.txt", "instr.txt"});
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
     [](Files& f) { f["kvz.cfg"] += crLf({"40"}); },
     {{"kvz.cfg", 6, 1, "warning", "extra-lines"}}},
    // Instruction file
    {"InstructionsOver18Lines",
     [](Files& f) { f["instr.txt"] = crLf(std::vector<std::string>(19, "text")); },
     {{"instr.txt", 19, 1, "warning", "extra-lines"}}},
    {"InstructionLineOver80",
     [](Files& f) { setLine(f, "instr.txt", 2, tooLong); },
     {{"instr.txt", 2, 81, "warning", "long-line"}}},
    {"CtrlZBeforeTheEnd",
     [](Files& f) { f["instr.txt"] = crLf({"Instructions"}) + "\x1A" + crLf({"lost"}); },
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
       setLine(f, "kvz.cfg", 1, "3");
       std::vector<std::string> lines = linesOf(
           items({item("One.", "1", "1"), item("Two.", "3", "2"), item("Three.", "4", "3")}));
       lines.insert(lines.begin() + 14 + 2, "an extra line");  // inside item 2
       f["items.txt"] = crLf(lines);
     },
     {{"items.txt", 15, 1, "error", "shifted-items"},
      {"items.txt", 43, 1, "warning", "extra-lines"}}},
    {"MissingLineShiftsTheItems",
     [](Files& f) {
       setLine(f, "kvz.cfg", 1, "3");
       std::vector<std::string> lines = linesOf(
           items({item("One.", "1", "1"), item("Two.", "3", "2"), item("Three.", "4", "3")}));
       lines.erase(lines.begin() + 14 + 6);  // the first answer of item 2
       lines.push_back("");
       f["items.txt"] = crLf(lines);
     },
     {{"items.txt", 15, 1, "error", "shifted-items"}}},
    {"ScaleAbove26",
     [](Files& f) {
       setLine(f, "kvz.cfg", 1, "9");
       f["items.txt"] = items(std::vector<std::vector<std::string>>(9, item("Yes?", "5", "2")));
     },
     {{"items.txt", 8 * 14 + 13, 1, "error", "scale-over-26"}}},
    // Norms file
    {"NormsOf269Lines",
     [](Files& f) { f["norms.txt"] = crLf(normsRows(269)); },
     {{"norms.txt", 270, 1, "error", "too-few-lines"}}},
    {"NormsWithLfOnlyLineEnds",
     [](Files& f) {
       std::string text;
       for (const std::string& row : normsRows(270)) text += row + "\n";
       f["norms.txt"] = text;
     },
     {{"norms.txt", 1, 65, "error", "lf-only"}}},
    {"NormScoreLeftAligned",
     [](Files& f) { setLine(f, "norms.txt", 28, "1   " + normsRow(0).substr(4)); },
     {{"norms.txt", 28, 1, "error", "not-right-aligned"}}},
    {"NormsBlankField",
     [](Files& f) {
       setLine(f, "norms.txt", 1, normsRow(0).substr(0, 4) + "    " + normsRow(0).substr(8));
     },
     {{"norms.txt", 1, 5, "error", "blank-field"}}},
    {"NormsFieldNotANumber",
     [](Files& f) { setLine(f, "norms.txt", 3, normsRow(2).substr(0, 60) + "  x1"); },
     {{"norms.txt", 3, 61, "error", "not-a-number"}}},
    {"NormsShortRow",
     [](Files& f) { setLine(f, "norms.txt", 4, normsRow(3).substr(0, 60)); },
     {{"norms.txt", 4, 61, "error", "short-row"}}},
    {"NormsEmptyRow",
     [](Files& f) { setLine(f, "norms.txt", 200, ""); },
     {{"norms.txt", 200, 1, "error", "empty-row"}}},
    {"NormsRowPast64",
     [](Files& f) { setLine(f, "norms.txt", 5, normsRow(4) + "   9"); },
     {{"norms.txt", 5, 65, "warning", "long-row"}}},
    {"NormScoreFalls",
     [](Files& f) {
       setLine(f, "norms.txt", 2, normsRow(1).substr(0, 8) + "   0" + normsRow(1).substr(12));
     },
     {{"norms.txt", 2, 9, "warning", "falling-norm"}}},
    {"NormsLinesAfter270",
     [](Files& f) { f["norms.txt"] += crLf({normsRow(0)}); },
     {{"norms.txt", 271, 1, "warning", "extra-lines"}}},
    // Every text file
    {"SavedInUtf8",
     [](Files& f) { setLine(f, "instr.txt", 2, "Za\xC4\x8Dn\xC4\x9Bte"); },
     {{"instr.txt", 2, 3, "warning", "utf-8"}}},
    {"LineEndWithoutCr",
     [](Files& f) { f["instr.txt"] = "Instructions\n" + crLf({"Press ENTER"}); },
     {{"instr.txt", 1, 13, "error", "lf-without-cr"}}},
    {"ConfigurationWithLfOnly",
     [](Files& f) { f["kvz.cfg"] = "2\n0\nitems.txt\ninstr.txt\nnorms.txt\n"; },
     {{"kvz.cfg", 1, 2, "error", "lf-only"},
      {"kvz.cfg", 1, 2, "error", "not-a-number"},
      {"kvz.cfg", 4, 2, "error", "long-line"},
      {"kvz.cfg", 6, 1, "error", "too-few-lines"}}},
};

class KvzCheckFault : public KvzCheck, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(KvzCheckFault, IsReportedAtItsPlace) {
  Files files = cleanFixture();
  GetParam().breakIt(files);
  write(files);
  const ToolRun run = check({"--json"});
  EXPECT_EQ(faults(run.standardOutput), GetParam().expected) << run.standardOutput;
  bool anyError = false;
  for (const Found& found : GetParam().expected) anyError |= found.severity == "error";
  EXPECT_EQ(run.exitStatus, anyError ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, KvzCheckFault, ::testing::ValuesIn(faultCases),
                         [](const auto& info) { return info.param.name; });

// The compiler-style form: the place, the severity, the message, then the summary.
TEST_F(KvzCheck, TextReportHasCompilerStyleLinesAndASummary) {
  Files files = cleanFixture();
  setLine(files, "items.txt", 13, "1 ");
  setLine(files, "instr.txt", 2, tooLong);
  write(files);
  const ToolRun run = check();
  EXPECT_EQ(run.exitStatus, 1);
  const std::string prefix = folder_.string() + "/";
  EXPECT_NE(run.standardOutput.find(prefix + "items.txt:13:2: error: the scale line \"1 \" is not "
                                             "a number (a blank after the number at column 2)"),
            std::string::npos)
      << run.standardOutput;
  EXPECT_NE(run.standardOutput.find(prefix + "instr.txt:2:81: warning: "), std::string::npos);
  EXPECT_NE(run.standardOutput.find("kvz-check: 1 error, 1 warning\n"), std::string::npos);
}

// Many faults of one kind are listed up to a limit in the text form, all of them in JSON.
TEST_F(KvzCheck, ManyFaultsOfOneKindAreCountedNotAllListed) {
  Files files = cleanFixture();
  std::vector<std::string> rows = normsRows(270);
  for (std::string& row : rows) row = row.substr(0, 60);  // every row lacks the Q4 field
  files["norms.txt"] = crLf(rows);
  write(files);
  const ToolRun text = check();
  EXPECT_NE(text.standardOutput.find(": note: 260 more faults of this kind not listed (short-row)"),
            std::string::npos)
      << text.standardOutput;
  EXPECT_NE(text.standardOutput.find("kvz-check: 270 errors, 0 warnings"), std::string::npos);
  EXPECT_EQ(faults(check({"--json"}).standardOutput).size(), 270u);
}

// The values the checker says the test reads are those that kvz's readers give, on a
// questionnaire full of silent misreadings.
TEST_F(KvzCheck, ReportsTheValuesKvzReads) {
  Files files = cleanFixture();
  files["kvz.cfg"] = crLf({"  $3", "12345678901234567", "items.txt", "instr.txt", "norms.txt"});
  files["items.txt"] =
      items({item("One.", " 5", "1 "), item("Two.", "$1C", "+2"), item("Three.", "7x", "-1")});
  std::vector<std::string> rows = normsRows(270);
  rows[0] = "  12  5   7   ";     // short row, a cut field
  rows[30] = "3   " + rows[30];   // left-aligned first field, long row
  rows[100] = " $1F -2  +5  ab";  // hexadecimal, signs, a field that is no number
  files["norms.txt"] = crLf(rows) + "\n 99\r\n";
  write(files);
  const ToolRun run = check({"--json"});
  ASSERT_EQ(run.exitStatus, 1) << run.standardOutput;
  for (const Found& found : faults(run.standardOutput)) EXPECT_NE(found.kind, "internal") << found;

  const ConfigurationLines lines = readConfigurationLines((folder_ / "kvz.cfg").string());
  const TestConfig config = configurationFrom(lines);
  EXPECT_NE(run.standardOutput.find(
                "\"configuration\":{\"itemCount\":" + std::to_string(config.itemCount) +
                ",\"pauseCount\":" + std::to_string(config.pauseCount) + ","),
            std::string::npos);

  TextFile itemFile;
  openForReading(itemFile, (folder_ / "items.txt").string());
  std::string expectedItems = "\"items\":[";
  for (int i = 1; i <= config.itemCount; ++i) {
    const ItemRecord record = readItemRecord(itemFile);
    if (i > 1) expectedItems += ",";
    expectedItems += "{\"item\":" + std::to_string(i) +
                     ",\"scale\":" + std::to_string(ParseInteger(record.lines[13]).value) +
                     ",\"key\":" + std::to_string(ParseInteger(record.lines[14]).value) + "}";
  }
  closeFile(itemFile);
  EXPECT_NE(run.standardOutput.find(expectedItems + "]"), std::string::npos)
      << expectedItems << "\n"
      << run.standardOutput;

  std::string expectedNorms = "\"norms\":[";
  for (int block = 0; block < normsBlocks; ++block) {
    NormsTable table{};
    TextFile normsFile;
    openForReading(normsFile, (folder_ / "norms.txt").string());
    readNormsBlock(normsFile, block, table);
    closeFile(normsFile);
    expectedNorms += block == 0 ? "[" : ",[";
    for (int scale = 1; scale <= 16; ++scale) {
      expectedNorms += scale == 1 ? "[" : ",[";
      for (int raw = 0; raw <= 26; ++raw) {
        if (raw > 0) expectedNorms += ",";
        expectedNorms += std::to_string(table[scale][raw]);
      }
      expectedNorms += "]";
    }
    expectedNorms += "]";
  }
  EXPECT_NE(run.standardOutput.find(expectedNorms + "]"), std::string::npos) << run.standardOutput;
}

TEST_F(KvzCheck, ExitStatusesAndOptionsAreThoseOfGnuTools) {
  const ToolRun help = runTool(checkProgram, {"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_EQ(help.standardOutput.rfind("Usage: kvz-check [--json] [FOLDER]\n", 0), 0u);
  const ToolRun version = runTool(checkProgram, {"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.standardOutput.rfind("kvz-check (kvz) ", 0), 0u);

  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--frobnicate"},
                                             {"-x"},
                                             {folder_.string(), folder_.string()},
                                             {(folder_ / "nothing").string()}}) {
    const ToolRun run = runTool(checkProgram, arguments);
    EXPECT_EQ(run.exitStatus, 2) << arguments[0];
    EXPECT_TRUE(run.standardOutput.empty());
    EXPECT_EQ(run.standardError.rfind("kvz-check: ", 0), 0u) << run.standardError;
  }

  write(cleanFixture());
  const ToolRun json = check({"--json"});
  EXPECT_EQ(json.exitStatus, 0);
  EXPECT_EQ(json.standardOutput.rfind("{\"folder\":", 0), 0u);
  EXPECT_NE(json.standardOutput.find("\"errors\":0,\"warnings\":0,\"diagnostics\":[]"),
            std::string::npos)
      << json.standardOutput;
  // Without a folder argument the working directory is checked.
  const fs::path previous = fs::current_path();
  fs::current_path(folder_);
  const ToolRun here = runTool(checkProgram, {});
  fs::current_path(previous);
  EXPECT_EQ(here.exitStatus, 0) << here.standardOutput;
}

}  // namespace
