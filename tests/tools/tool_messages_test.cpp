// The tools speak the user's language: under a Czech locale their help, usage errors,
// findings, warnings and summaries are Czech, under C.UTF-8 English; the tags of the faults,
// kvz-check --json and every file an export writes stay the same in either language.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/czech_locale.h"
#include "support/program_run.h"
#include "support/questionnaire.h"
#include "support/study_folder.h"
#include "support/texts.h"
#include "support/tool_run.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

constexpr std::chrono::seconds timeout(30);

// The characters of a UTF-8 text before byte `offset`.
std::size_t characterColumn(std::string_view text, std::size_t offset) {
  std::size_t count = 0;
  for (const char c : text.substr(0, offset))
    count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// The line of `text` that holds `part`, or "".
std::string lineWith(const std::string& text, std::string_view part) {
  const std::size_t at = text.find(part);
  if (at == std::string::npos) return {};
  const std::size_t start =
      text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
  return text.substr(start, text.find('\n', at) - start);
}

class ToolMessages : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (const std::optional<std::string> why = czechLocaleMissing()) GTEST_SKIP() << *why;
  }
  std::string program() const { return GetParam(); }
  std::string name() const { return std::filesystem::path(program()).filename().string(); }
  ToolRun run(const std::vector<std::string>& arguments,
              const std::vector<std::string>& environment) const {
    return runTool(workspace_.path(), program(), arguments, timeout, environment);
  }
  Workspace workspace_;
};

TEST_P(ToolMessages, HelpIsCzechUnderACzechLocaleAndEnglishOtherwise) {
  const ToolRun czech = run({"--help"}, inCzech());
  const ToolRun english = run({"--help"}, inEnglish());
  ASSERT_EQ(czech.status, exitedWith(0)) << czech.standardError;
  ASSERT_EQ(english.status, exitedWith(0)) << english.standardError;
  EXPECT_TRUE(czech.standardOutput.starts_with("Použití: " + name())) << czech.standardOutput;
  EXPECT_NE(czech.standardOutput.find("Návratový kód: 0"), std::string::npos);
  EXPECT_EQ(czech.standardOutput.find("display this help"), std::string::npos);
  EXPECT_TRUE(english.standardOutput.starts_with("Usage: " + name())) << english.standardOutput;
  EXPECT_NE(english.standardOutput.find("Exit status: 0"), std::string::npos);
  // The help texts begin in the same column, counted in characters, in both languages.
  const std::string czechLine = lineWith(czech.standardOutput, "  --help ");
  const std::string englishLine = lineWith(english.standardOutput, "  --help ");
  EXPECT_EQ(characterColumn(czechLine, czechLine.find("vypíše")),
            characterColumn(englishLine, englishLine.find("display")))
      << czechLine << '\n'
      << englishLine;
}

TEST_P(ToolMessages, UsageErrorsAreCzechUnderACzechLocaleAndEnglishOtherwise) {
  // The locale may come from LC_ALL, LC_MESSAGES or LANG; LC_MESSAGES alone decides.
  const std::vector<std::vector<std::string>> czechEnvironments = {
      inCzech("LC_ALL"), inCzech("LC_MESSAGES"), inCzech("LANG")};
  for (const std::vector<std::string>& environment : czechEnvironments) {
    const ToolRun czech = run({"--frob"}, environment);
    EXPECT_EQ(czech.status, exitedWith(2));
    EXPECT_EQ(czech.standardError, name() +
                                       ": neznámý přepínač '--frob'\nVíce informací získáte "
                                       "příkazem '" +
                                       name() + " --help'.\n")
        << testing::PrintToString(environment);
    EXPECT_EQ(czech.standardOutput, "");
  }
  // English under C.UTF-8, and under a Czech LANG whose messages category is C.UTF-8.
  std::vector<std::string> czechButMessages = inCzech("LANG");
  std::replace(czechButMessages.begin(), czechButMessages.end(), std::string("LC_MESSAGES="),
               std::string("LC_MESSAGES=C.UTF-8"));
  for (const std::vector<std::string>& environment : {inEnglish(), czechButMessages}) {
    const ToolRun english = run({"--frob"}, environment);
    EXPECT_EQ(english.status, exitedWith(2));
    EXPECT_EQ(english.standardError, name() + ": unrecognized option '--frob'\nTry '" + name() +
                                         " --help' for more information.\n")
        << testing::PrintToString(environment);
  }
}

// At a terminal as without one: the usage error in Czech on the terminal's screen.
TEST_P(ToolMessages, AtATerminalTooUsageErrorsAreCzech) {
  RunOptions options = inTerminal();
  options.program = program();
  options.arguments = {"--frob"};
  options.environment = inCzech();
  ProgramRun atTerminal(workspace_, options);
  EXPECT_TRUE(atTerminal.waitForTerminal(name() + ": neznámý přepínač '--frob'"));
  EXPECT_TRUE(
      atTerminal.waitForTerminal("Více informací získáte příkazem '" + name() + " --help'."));
  EXPECT_EQ(atTerminal.wait(), exitedWith(2));
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolMessages,
                         ::testing::Values(KVZ_CHECK_BINARY, KVZ_RECODE_BINARY, KVZ_EXPORT_BINARY,
                                           KVZ_REPORT_BINARY, KVZ_BUILD_NORMS_BINARY),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = std::filesystem::path(info.param).filename().string();
                           std::erase(name, '-');
                           return name;
                         });

class ToolFindings : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::optional<std::string> why = czechLocaleMissing()) GTEST_SKIP() << *why;
  }
  Workspace workspace_;
};

TEST_F(ToolFindings, KvzCheckSaysItsFindingsInCzechWithEnglishTagsAndJson) {
  workspace_.write(questionnaire(
      "2", itemFile({item("I like walks.", "x", "2"), item("I sleep well.", "2", "3")}),
      crlfLines({"Instructions", "Press ENTER to start"}), crlfLines(normsRows())));
  const ToolRun czech = runTool(workspace_.path(), KVZ_CHECK_BINARY, {}, timeout, inCzech());
  EXPECT_EQ(czech.status, exitedWith(1));
  EXPECT_NE(czech.standardOutput.find("items.txt:13:1: error: řádek škály \"x\" není číslo"),
            std::string::npos)
      << czech.standardOutput;
  EXPECT_NE(czech.standardOutput.find("kvz-check: 1 chyba, 0 varování\n"), std::string::npos)
      << czech.standardOutput;
  // The rows of the scale table keep their columns with the Czech words at their heads.
  const std::string scales = lineWith(czech.standardOutput, "  škála  ");
  const std::string items = lineWith(czech.standardOutput, "  položky");
  const std::string highest = lineWith(czech.standardOutput, "  nejvýš ");
  ASSERT_FALSE(scales.empty()) << czech.standardOutput;
  EXPECT_EQ(characterColumn(scales, scales.size()), characterColumn(items, items.size()));
  EXPECT_EQ(characterColumn(scales, scales.size()), characterColumn(highest, highest.size()));

  const ToolRun english = runTool(workspace_.path(), KVZ_CHECK_BINARY, {}, timeout, inEnglish());
  EXPECT_NE(english.standardOutput.find("items.txt:13:1: error: the scale line \"x\" is not a "
                                        "number"),
            std::string::npos)
      << english.standardOutput;
  EXPECT_NE(english.standardOutput.find("kvz-check: 1 error, 0 warnings\n"), std::string::npos);

  // --json is for programs: the same bytes in either language.
  const ToolRun czechJson =
      runTool(workspace_.path(), KVZ_CHECK_BINARY, {"--json"}, timeout, inCzech());
  const ToolRun englishJson =
      runTool(workspace_.path(), KVZ_CHECK_BINARY, {"--json"}, timeout, inEnglish());
  EXPECT_EQ(czechJson.standardOutput, englishJson.standardOutput);
  EXPECT_NE(czechJson.standardOutput.find("the scale line"), std::string::npos);
}

TEST_F(ToolFindings, KvzRecodeSaysWhatItRefusesInCzech) {
  workspace_.write("in.txt", "cena 5 €\n");
  const ToolRun czech = runTool(workspace_.path(), KVZ_RECODE_BINARY,
                                {"--to-kamenicky", "in.txt", "out.txt"}, timeout, inCzech());
  EXPECT_EQ(czech.status, exitedWith(1));
  EXPECT_EQ(czech.standardError,
            "in.txt:1:8: error: '€' (U+20AC) není v kódové stránce Kamenických\n");
  const ToolRun english = runTool(workspace_.path(), KVZ_RECODE_BINARY,
                                  {"--to-kamenicky", "in.txt", "out.txt"}, timeout, inEnglish());
  EXPECT_EQ(english.standardError,
            "in.txt:1:8: error: '€' (U+20AC) is not in the Kamenický code page\n");
  EXPECT_FALSE(workspace_.exists("out.txt"));
}

TEST_F(ToolFindings, KvzExportWarnsAndCountsInCzechAndWritesTheSameFiles) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, {}, studyAnswers(36));
  folder.write("DvoEva.s%1", placeholder());
  const ToolRun czech = runTool(workspace_.path(), KVZ_EXPORT_BINARY,
                                {"--csv", "cs", folder.path()}, timeout, inCzech());
  const ToolRun english = runTool(workspace_.path(), KVZ_EXPORT_BINARY,
                                  {"--csv", "en", folder.path()}, timeout, inEnglish());
  ASSERT_EQ(czech.status, exitedWith(0)) << czech.standardError;
  ASSERT_EQ(english.status, exitedWith(0)) << english.standardError;
  EXPECT_NE(czech.standardError.find("DvoEva.s%1: warning: zástupný soubor: běh své odpovědi "
                                     "nikdy nezapsal (viz unfinished.csv)\n"),
            std::string::npos)
      << czech.standardError;
  EXPECT_NE(czech.standardError.find("kvz-export: cs: 1 běh přidán, 0 nahrazeno, 0 beze změny, "
                                     "0 nově chybí\n"),
            std::string::npos)
      << czech.standardError;
  EXPECT_NE(english.standardError.find("DvoEva.s%1: warning: a placeholder: the run never wrote "
                                       "its answers (see unfinished.csv)\n"),
            std::string::npos)
      << english.standardError;
  EXPECT_NE(english.standardError.find("kvz-export: en: 1 runs added, 0 replaced, 0 unchanged, "
                                       "0 newly missing\n"),
            std::string::npos)
      << english.standardError;

  // The tables are for programs: the same bytes in either language, their words English and
  // their numbers with a decimal point.
  for (const char* file : {"runs.csv", "answers.csv", "unfinished.csv", "codebook.csv"}) {
    EXPECT_TRUE(workspace_.read(std::string("cs/") + file) ==
                workspace_.read(std::string("en/") + file))
        << file;
  }
  const CsvTable unfinished = readCsv(workspace_.read("cs/unfinished.csv"));
  ASSERT_EQ(unfinished.rows.size(), 1U);
  EXPECT_EQ(unfinished.rows[0].at("ended"), "placeholder");
  const CsvTable runs = readCsv(workspace_.read("cs/runs.csv"));
  ASSERT_EQ(runs.rows.size(), 1U);
  EXPECT_NE(runs.rows[0].at("started").find('.'), std::string::npos) << runs.rows[0].at("started");
  EXPECT_EQ(runs.rows[0].at("started").find(','), std::string::npos) << runs.rows[0].at("started");
}

TEST_F(ToolFindings, KvzReportRefusesInCzechAndWritesTheSamePagesInEitherLanguage) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, {}, studyAnswers(36));
  const ToolRun refused = runTool(workspace_.path(), KVZ_REPORT_BINARY,
                                  {"-o", "cs", "nothing-here"}, timeout, inCzech());
  EXPECT_EQ(refused.status, exitedWith(2));
  EXPECT_EQ(refused.standardError, "kvz-report: nothing-here: Soubor nebo složka neexistuje\n");

  const ToolRun czech = runTool(workspace_.path(), KVZ_REPORT_BINARY, {"-o", "cs", folder.path()},
                                timeout, inCzech());
  const ToolRun english = runTool(workspace_.path(), KVZ_REPORT_BINARY, {"-o", "en", folder.path()},
                                  timeout, inEnglish());
  ASSERT_EQ(czech.status, exitedWith(0)) << czech.standardError;
  ASSERT_EQ(english.status, exitedWith(0)) << english.standardError;
  const std::string page = workspace_.read("cs/NovJan.s-1.html");
  EXPECT_TRUE(page == workspace_.read("en/NovJan.s-1.html"));
  // The profile's coordinates keep their decimal point.
  EXPECT_NE(page.find("stroke-width=\"0.6\""), std::string::npos);
}

}  // namespace
}  // namespace kvztest
