// The study page's reliability section on a generated study of a known answer structure: the
// alpha of every scale with items as kvz-export --items gives it, and exactly the items
// answered at random listed as below a corrected correlation of 0.2, with their scale, in
// Czech and in English.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "support/exit_status.h"
#include "support/items_study.h"
#include "support/markup.h"
#include "support/study_folder.h"
#include "support/tool_run.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

// The section of the page: from its heading to its end.
std::string reliabilityOf(const std::string& page) {
  const std::size_t start = page.find("<section class=\"reliability\">");
  EXPECT_NE(start, std::string::npos);
  if (start == std::string::npos) return "";
  return page.substr(start, page.find("</section>", start) - start);
}

struct LanguageCase {
  std::vector<std::string> options;
  std::string heading, weakHeading;
  char decimalMark;
};

TEST(KvzReportReliability, ShowsEachScalesAlphaAndTheWeakItemsWithTheirScale) {
  Workspace folder, output;
  writeItemsStudy(folder, 300, 1);
  ASSERT_EQ(
      runTool(output.path(), KVZ_EXPORT_BINARY, {"--items", output.pathOf("items"), folder.path()})
          .status,
      exitedWith(0));
  std::map<std::string, double> alphas;  // by scale label, as --items gives them
  const std::map<std::string, std::string> labels = {
      {"1", "A"}, {"3", "C"}, {"17", "X"}, {"18", "T1"}};
  for (const auto& row : readCsv(output.read("items/scale_stats.csv")).rows) {
    if (row.at("gender").empty()) alphas[labels.at(row.at("scale"))] = std::stod(row.at("alpha"));
  }
  const std::vector<LanguageCase> cases = {
      {{}, "Reliabilita škál", "Položky s opravenou korelací se škálou pod 0,2", ','},
      {{"--lang", "en"},
       "Reliability of the scales",
       "Items whose corrected item-scale correlation is below 0.2",
       '.'},
  };
  for (const LanguageCase& c : cases) {
    std::vector<std::string> arguments = {"--study", "-o", output.pathOf("page")};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(folder.path());
    const ToolRun run = runTool(output.path(), KVZ_REPORT_BINARY, arguments);
    ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
    const std::string section = reliabilityOf(output.read("page/index.html"));
    EXPECT_NE(section.find(c.heading), std::string::npos);
    EXPECT_NE(section.find(c.weakHeading), std::string::npos);

    const std::string scales = section.substr(0, section.find("weak-items"));
    std::map<std::string, double> shown;
    for (const MarkupElement& row : elementsOf(scales, "tr")) {
      if (!row.has("data-scale")) continue;
      shown[row.attributes.at("data-scale")] = row.number("data-alpha");
      char rounded[16];
      std::snprintf(rounded, sizeof rounded, "%.2f", alphas[row.attributes.at("data-scale")]);
      std::string expected = rounded;
      expected[1] = c.decimalMark;
      EXPECT_NE(textOf(scales).find(expected), std::string::npos) << expected;
    }
    EXPECT_EQ(shown.size(), alphas.size());
    for (const auto& [scale, alpha] : alphas) EXPECT_DOUBLE_EQ(shown[scale], alpha) << scale;

    std::vector<std::pair<std::string, std::string>> weak;
    for (const MarkupElement& row : elementsOf(section.substr(section.find("weak-items")), "tr")) {
      if (row.has("data-item"))
        weak.emplace_back(row.attributes.at("data-item"), row.attributes.at("data-scale"));
    }
    const std::vector<std::pair<std::string, std::string>> expected = {{"9", "A"}, {"10", "A"}};
    EXPECT_EQ(weak, expected);
  }
}

}  // namespace
}  // namespace kvztest
