// The loaders that kvz-export writes, run by the real Rscript and PSPP on an export of runs
// made by the real kvz. Skipped where the program is missing (.ci/run installs both).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/questionnaire.h"
#include "support/study_folder.h"
#include "support/tool_run.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

// The journal of the run of this gender (the folder holds one) with its times (all
// 10:00:00.000 UTC) written in another zone: the same instant and `zoned`'s milliseconds.
void rezoneJournal(const Workspace& folder, const std::string& gender, const std::string& zoned) {
  std::string journal;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".j%" + gender)) journal = name;
  }
  ASSERT_FALSE(journal.empty());
  std::string text = folder.read(journal);
  const std::string utc = "T10:00:00.000+00:00";
  for (std::size_t at = text.find(utc); at != std::string::npos; at = text.find(utc, at)) {
    text.replace(at, utc.size(), zoned);
  }
  folder.write(journal, text);
}

// Two runs (a name with a comma and Czech letters) and a placeholder, exported into `output`;
// the runs' journals give their times an hour ahead of UTC and an hour and a half behind it.
void exportTwoRuns(const Workspace& folder, const Workspace& output) {
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, {"Černá, \"Ž\"", "Eva", "2", "25", "1", "3.3.2003"}, studyAnswers(36));
  makeRun(folder, {"Novák", "Jan", "1", "30", "2", "1.1.2000"}, std::string(36, '1'));
  rezoneJournal(folder, "2", "T11:00:00.250+01:00");
  rezoneJournal(folder, "1", "T08:30:00.500-01:30");
  folder.write("DvoEva.s%2", placeholder());
  const ToolRun run = runTool(output.path(), KVZ_EXPORT_BINARY,
                              {"--csv", output.pathOf("out"), "--station", "lab", folder.path()});
  ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
}

TEST(KvzExportLoaders, ReadKvzRLoadsTheTablesWithTypesAndLabelsInR) {
  const std::string rscript = programOnPath("Rscript");
  if (rscript.empty()) GTEST_SKIP() << "Rscript is not installed";
  Workspace folder, output;
  exportTwoRuns(folder, output);
  // Everything printed goes into a file in UTF-8, whatever the locale.
  const std::string script =
      "source('moved/read_kvz.R')\n"
      "out <- file('result.txt', open = 'wb')\n"
      "say <- function(...) writeLines(enc2utf8(paste(c(...), collapse = ' ')), out,"
      " useBytes = TRUE)\n"
      "say(nrow(kvz_runs), ncol(kvz_runs), nrow(kvz_answers), ncol(kvz_answers),"
      " nrow(kvz_unfinished), ncol(kvz_unfinished))\n"
      "say(class(kvz_runs$gender), class(kvz_runs$name), class(kvz_runs$item_1),"
      " class(kvz_answers$ms))\n"
      "woman <- kvz_runs[kvz_runs$gender == 2, ]\n"
      "say(woman$name, '|', woman$age, '|', woman$raw_a, '|', is.na(woman$item_36))\n"
      "say(attr(kvz_runs$gender, 'label'), '|', attr(kvz_runs$sec_t11, 'label'))\n"
      "say(names(attr(kvz_runs$gender, 'labels')),"
      " as.character(kvz_factor(kvz_runs$gender))[kvz_runs$gender == 2])\n"
      "say(kvz_unfinished$ended, is.na(kvz_unfinished$items_answered))\n"
      "say(class(kvz_runs$started), attr(kvz_runs$started, 'tzone'),"
      " format(kvz_runs$ended, '%Y-%m-%d %H:%M:%OS3'), is.na(kvz_unfinished$last_event))\n"
      "close(out)\n";
  // Moved away from where it was written, the loader finds the tables beside itself.
  std::filesystem::rename(output.pathOf("out"), output.pathOf("moved"));
  output.write("check.R", script);
  const ToolRun run = runTool(output.path(), rscript, {"check.R"});
  ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
  const std::vector<std::string> lines = splitLines(output.read("result.txt"), "\n");
  ASSERT_GE(lines.size(), 7u) << output.read("result.txt");
  EXPECT_EQ(lines[0], "2 134 72 11 1 9");
  EXPECT_EQ(lines[1], "integer character integer integer");
  const std::string womanRawA =
      rowsWhere(readCsv(output.read("moved/runs.csv")), "gender", "2")[0].at("raw_a");
  EXPECT_EQ(lines[2], "Černá, \"Ž\" Eva | 25 | " + womanRawA + " | FALSE");
  EXPECT_EQ(lines[3], "pohlaví | čas odpovědí škály T11 [s]");
  EXPECT_EQ(lines[4], "muž žena žena");
  EXPECT_EQ(lines[5], "placeholder TRUE");
  // The times are the instants in UTC, whatever zone the journal wrote them in (Jan's run
  // first, then Eva's).
  EXPECT_EQ(lines[6], "POSIXct POSIXt UTC 2026-01-05 10:00:00.500 2026-01-05 10:00:00.250 TRUE");
}

TEST(KvzExportLoaders, KvzSpsLoadsTheTablesWithLabelsInPspp) {
  const std::string pspp = programOnPath("pspp");
  if (pspp.empty()) GTEST_SKIP() << "pspp is not installed";
  Workspace folder, output;
  exportTwoRuns(folder, output);
  output.write("check.sps",
               "INCLUDE FILE=\"out/kvz.sps\".\n"
               "DATASET ACTIVATE runs.\n"
               "LIST /VARIABLES=name gender age item_1.\n"
               "DISPLAY DICTIONARY /VARIABLES=gender sec_t11.\n"
               "DISPLAY DICTIONARY /VARIABLES=started.\n"
               "LIST /VARIABLES=name ended.\n"
               "DATASET ACTIVATE answers.\n"
               "DESCRIPTIVES /VARIABLES=item.\n"
               "DATASET ACTIVATE unfinished.\n"
               "LIST /VARIABLES=run ended.\n"
               "DISPLAY DICTIONARY /VARIABLES=ended.\n");
  // PSPP keeps a dataset's texts in the encoding of its locale: a UTF-8 one, as an analyst's
  // desktop has (a bare container has none, and PSPP would write "?" for every Czech letter).
  RunOptions options = withoutTerminal("", Input::devNull);
  options.program = pspp;
  options.arguments = {"-O", "format=txt", "-O", "width=250", "-o", "result.txt", "check.sps"};
  options.environment = {"LC_ALL=C.UTF-8"};
  ProgramRun run(output.path(), options);
  ASSERT_EQ(run.wait(), exitedWith(0)) << run.output() << run.errorOutput();
  const std::string result = output.read("result.txt");
  EXPECT_EQ(result.find("error"), std::string::npos) << result;
  EXPECT_NE(result.find("|Černá, \"Ž\" Eva|     2| 25|"), std::string::npos) << result;
  EXPECT_NE(result.find("|Novák Jan     |     1| 30|"), std::string::npos) << result;
  EXPECT_NE(result.find("muž"), std::string::npos) << result;
  EXPECT_NE(result.find("žena"), std::string::npos) << result;
  // PSPP wraps a long label over the lines of its cell.
  EXPECT_NE(result.find("|sec_t11|      90|čas "), std::string::npos) << result;
  // The times are date-times of the instants in UTC, in their columns' places.
  EXPECT_NE(result.find("|started|      14|"), std::string::npos) << result;
  EXPECT_NE(result.find("|DATETIME24.3"), std::string::npos) << result;
  EXPECT_NE(result.find("|Černá, \"Ž\" Eva|05-JAN-2026 10:00:00.250|"), std::string::npos)
      << result;
  EXPECT_NE(result.find("|Novák Jan     |05-JAN-2026 10:00:00.500|"), std::string::npos) << result;
  EXPECT_NE(result.find("|škály T11 |"), std::string::npos) << result;
  EXPECT_NE(result.find("|číslo položky       |72|"), std::string::npos) << result;
  EXPECT_NE(result.find("|DvoEva.s%2|placeholder|"), std::string::npos) << result;
  // The value labels' column is as wide as its longest word (PSPP pads the others).
  EXPECT_TRUE(std::regex_search(
      result, std::regex("placeholder *\\|jen rezervace souboru odpovědí, bez deníku")))
      << result;
}

// The tables as LibreOffice's spreadsheet imports them with UTF-8 chosen (44,34,76: comma,
// double quote, UTF-8), written back as CSV: every row keeps its fields and its Czech letters.
TEST(KvzExportLoaders, LibreOfficeImportsTheTablesWithTheirCzechNames) {
  const std::string office = programOnPath("soffice");
  if (office.empty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  Workspace folder, output;
  exportTwoRuns(folder, output);
  const ToolRun run =
      runTool(output.path(), "/usr/bin/env",
              {"HOME=" + output.path(), office, "--headless", "--infilter=CSV:44,34,76,1",
               "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true",
               "--outdir", output.pathOf("imported"), output.pathOf("out/runs.csv")},
              std::chrono::seconds(120));
  ASSERT_EQ(run.status, exitedWith(0)) << run.standardOutput << run.standardError;
  const CsvTable exported = readCsv(output.read("out/runs.csv"));
  // LibreOffice ends its lines with LF alone.
  std::string importedText;
  for (const char c : output.read("imported/runs.csv")) {
    if (c == '\n' && !importedText.ends_with('\r')) importedText += '\r';
    importedText += c;
  }
  const CsvTable imported = readCsv(importedText);
  EXPECT_EQ(imported.columns, exported.columns);
  ASSERT_EQ(imported.rows.size(), exported.rows.size());
  ASSERT_EQ(rowsWhere(imported, "gender", "2").size(), 1u);
  EXPECT_EQ(rowsWhere(imported, "gender", "2")[0].at("name"), "Černá, \"Ž\" Eva");
  EXPECT_EQ(rowsWhere(imported, "gender", "1")[0].at("name"), "Novák Jan");
}

// Both loaders, taken out of an export folder whose path holds a backslash, both quotes, a line
// feed and Czech letters, parse and load its tables by the path written into them.
TEST(KvzExportLoaders, LoadTheTablesOfAFolderWithAnAwkwardPath) {
  const std::string rscript = programOnPath("Rscript");
  const std::string pspp = programOnPath("pspp");
  if (rscript.empty() || pspp.empty()) GTEST_SKIP() << "Rscript or pspp is not installed";
  Workspace folder, output;
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, {"Černá", "Eva", "2", "25", "1", "3.3.2003"}, studyAnswers(36));
  const std::string awkward = "a\\b \"c\" 'd'\nžluťoučký";
  const ToolRun exported =
      runTool(output.path(), KVZ_EXPORT_BINARY, {"--csv", output.pathOf(awkward), folder.path()});
  ASSERT_EQ(exported.status, exitedWith(0)) << exported.standardError;
  output.write("read_kvz.R", output.read(awkward + "/read_kvz.R"));
  output.write("kvz.sps", output.read(awkward + "/kvz.sps"));

  output.write("check.R",
               "source('read_kvz.R')\n"
               "out <- file('r.txt', open = 'wb')\n"
               "writeLines(enc2utf8(paste(nrow(kvz_runs), kvz_runs$name, nrow(kvz_answers))), "
               "out, useBytes = TRUE)\n"
               "close(out)\n");
  // R, like PSPP below, names files in its locale's encoding: a UTF-8 one, as an analyst's
  // desktop has (a bare container has none, and R could not name this folder at all).
  const ToolRun r =
      runTool(output.path(), rscript, {"check.R"}, std::chrono::seconds(30), {"LC_ALL=C.UTF-8"});
  ASSERT_EQ(r.status, exitedWith(0)) << r.standardError;
  EXPECT_EQ(output.read("r.txt"), "1 Černá Eva 36\n");

  output.write("check.sps",
               "INCLUDE FILE=\"kvz.sps\".\n"
               "DATASET ACTIVATE runs.\n"
               "LIST /VARIABLES=name age.\n");
  RunOptions options = withoutTerminal("", Input::devNull);
  options.program = pspp;
  options.arguments = {"-O", "format=txt", "-o", "pspp.txt", "check.sps"};
  options.environment = {"LC_ALL=C.UTF-8"};
  ProgramRun run(output.path(), options);
  ASSERT_EQ(run.wait(), exitedWith(0)) << run.output() << run.errorOutput();
  const std::string result = output.read("pspp.txt");
  EXPECT_EQ(result.find("error"), std::string::npos) << result;
  EXPECT_NE(result.find("Černá Eva"), std::string::npos) << result;
}

// Texts that a spreadsheet takes for formulas, or whose first character it drops.
const std::vector<std::string> formulaLike = {"=1+1", "+1", "-1", "@SUM(1)", "'x"};

// A run for each of them, as surname and as the typed date, exported into `output`/out.
void exportFormulaLikeRuns(const Workspace& folder, const Workspace& output) {
  writeStudyQuestionnaire(folder, 36);
  for (const std::string& text : formulaLike) {
    makeRun(folder, {text, "Eva", "2", "25", "1", text}, studyAnswers(36));
  }
  const ToolRun run =
      runTool(output.path(), KVZ_EXPORT_BINARY, {"--csv", output.pathOf("out"), folder.path()});
  ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
}

// "NAME|DATE" of every run, as the loaders should give them.
std::set<std::string> formulaLikeRows() {
  std::set<std::string> rows;
  for (const std::string& text : formulaLike) rows.insert(text + " Eva|" + text);
  return rows;
}

TEST(KvzExportLoaders, FormulaLikeTextsComeBackExactThroughTheLoaders) {
  const std::string rscript = programOnPath("Rscript");
  const std::string pspp = programOnPath("pspp");
  if (rscript.empty() || pspp.empty()) GTEST_SKIP() << "Rscript or pspp is not installed";
  Workspace folder, output;
  exportFormulaLikeRuns(folder, output);
  // The CSV file holds each with an apostrophe before it.
  for (const auto& row : readCsv(output.read("out/runs.csv")).rows) {
    EXPECT_TRUE(row.at("name").starts_with('\'')) << row.at("name");
    EXPECT_TRUE(row.at("date").starts_with('\'')) << row.at("date");
  }

  output.write("check.R",
               "source('out/read_kvz.R')\n"
               "out <- file('r.txt', open = 'wb')\n"
               "writeLines(enc2utf8(paste0(kvz_runs$name, '|', kvz_runs$date)), out,"
               " useBytes = TRUE)\n"
               "close(out)\n");
  const ToolRun r = runTool(output.path(), rscript, {"check.R"});
  ASSERT_EQ(r.status, exitedWith(0)) << r.standardError;
  const std::vector<std::string> fromR = splitLines(output.read("r.txt"), "\n");
  EXPECT_EQ(std::set<std::string>(fromR.begin(), fromR.end()), formulaLikeRows())
      << output.read("r.txt");

  // PSPP writes each case's name and date on a line of its own, between bars.
  output.write("check.sps",
               "INCLUDE FILE=\"out/kvz.sps\".\n"
               "DATASET ACTIVATE runs.\n"
               "STRING line (A80).\n"
               "COMPUTE line = CONCAT(RTRIM(name), \"|\", RTRIM(date)).\n"
               "WRITE OUTFILE=\"pspp.txt\" /line.\n"
               "EXECUTE.\n");
  RunOptions options = withoutTerminal("", Input::devNull);
  options.program = pspp;
  options.arguments = {"-O", "format=txt", "-o", "pspp-log.txt", "check.sps"};
  options.environment = {"LC_ALL=C.UTF-8"};
  ProgramRun run(output.path(), options);
  ASSERT_EQ(run.wait(), exitedWith(0)) << run.output() << run.errorOutput();
  std::set<std::string> fromPspp;
  for (std::string line : splitLines(output.read("pspp.txt"), "\n")) {
    while (line.ends_with(' ') || line.ends_with('\r')) line.pop_back();
    if (!line.empty()) fromPspp.insert(line);
  }
  EXPECT_EQ(fromPspp, formulaLikeRows()) << output.read("pspp.txt") << output.read("pspp-log.txt");
}

// LibreOffice's CSV import of runs.csv, saved as a flat OpenDocument spreadsheet: no cell is a
// formula, and every text is there as text.
TEST(KvzExportLoaders, LibreOfficeTakesFormulaLikeTextsAsText) {
  const std::string office = programOnPath("soffice");
  if (office.empty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  Workspace folder, output;
  exportFormulaLikeRuns(folder, output);
  const ToolRun run = runTool(
      output.path(), "/usr/bin/env",
      {"HOME=" + output.path(), office, "--headless", "--infilter=CSV:44,34,76,1", "--convert-to",
       "fods", "--outdir", output.pathOf("imported"), output.pathOf("out/runs.csv")},
      std::chrono::seconds(120));
  ASSERT_EQ(run.status, exitedWith(0)) << run.standardOutput << run.standardError;
  const std::string sheet = output.read("imported/runs.fods");
  EXPECT_EQ(sheet.find("table:formula="), std::string::npos);
  // A text cell shows the text, with the apostrophe before it or without (the XML writes it
  // as &apos;), never a number or a formula's result.
  const auto escaped = [](const std::string& text) {
    std::string xml;
    for (const char c : text) xml += c == '\'' ? std::string("&apos;") : std::string(1, c);
    return xml;
  };
  for (const std::string& text : formulaLike) {
    for (const std::string& cell : {text + " Eva", text}) {
      EXPECT_TRUE(sheet.find("<text:p>" + escaped(cell) + "</text:p>") != std::string::npos ||
                  sheet.find("<text:p>&apos;" + escaped(cell) + "</text:p>") != std::string::npos)
          << cell;
    }
  }
}

}  // namespace
}  // namespace kvztest
