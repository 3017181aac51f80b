// The loaders that kvz-export writes, run by the real Rscript and PSPP on an export of runs
// made by the real kvz. Skipped where the program is missing (.ci/run installs both).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/questionnaire.h"
#include "support/study_folder.h"
#include "support/tool_run.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

// Two runs (a name with a comma and Czech letters) and a placeholder, exported into `output`.
void exportTwoRuns(const Workspace& folder, const Workspace& output) {
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, {"Černá, \"Ž\"", "Eva", "2", "25", "1", "3.3.2003"}, studyAnswers(36));
  makeRun(folder, {"Novák", "Jan", "1", "30", "2", "1.1.2000"}, std::string(36, '1'));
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
      "say(woman$name, '|', woman$age, '|', woman$raw_A, '|', is.na(woman$item_36))\n"
      "say(attr(kvz_runs$gender, 'label'), '|', attr(kvz_runs$sec_T11, 'label'))\n"
      "say(names(attr(kvz_runs$gender, 'labels')),"
      " as.character(kvz_factor(kvz_runs$gender))[kvz_runs$gender == 2])\n"
      "say(kvz_unfinished$ended, is.na(kvz_unfinished$items_answered))\n"
      "close(out)\n";
  // Moved away from where it was written, the loader finds the tables beside itself.
  std::filesystem::rename(output.pathOf("out"), output.pathOf("moved"));
  output.write("check.R", script);
  const ToolRun run = runTool(output.path(), rscript, {"check.R"});
  ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
  const std::vector<std::string> lines = splitLines(output.read("result.txt"), "\n");
  ASSERT_GE(lines.size(), 6u) << output.read("result.txt");
  EXPECT_EQ(lines[0], "2 302 72 11 1 9");
  EXPECT_EQ(lines[1], "integer character integer integer");
  const std::string womanRawA =
      rowsWhere(readCsv(output.read("moved/runs.csv")), "gender", "2")[0].at("raw_A");
  EXPECT_EQ(lines[2], "Černá, \"Ž\" Eva | 25 | " + womanRawA + " | FALSE");
  EXPECT_EQ(lines[3], "pohlaví | čas odpovědí škály T11 [s]");
  EXPECT_EQ(lines[4], "muž žena žena");
  EXPECT_EQ(lines[5], "placeholder TRUE");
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
               "DISPLAY DICTIONARY /VARIABLES=gender sec_T11.\n"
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
  EXPECT_NE(result.find("|sec_T11|      90|čas "), std::string::npos) << result;
  EXPECT_NE(result.find("|škály T11 |"), std::string::npos) << result;
  EXPECT_NE(result.find("|číslo položky       |72|"), std::string::npos) << result;
  EXPECT_NE(result.find("|DvoEva.s%2|placeholder|"), std::string::npos) << result;
  EXPECT_NE(result.find("placeholder|jen rezervace souboru odpovědí, bez deníku"),
            std::string::npos)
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

}  // namespace
}  // namespace kvztest
