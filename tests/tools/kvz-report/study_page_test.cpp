// The study page's names of the scales, handed to it as a list (as a scales file gives them):
// each histogram's title, each scale column's heading and the legend carry a scale's name
// beside its letter, escaped; a scale whose name is its letter shows the letter alone.
#include "study_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/markup.h"

namespace kvztest {
namespace {

StudyRun runOf(const std::string& name, int score) {
  StudyRun run;
  run.folder = "/data/lab";
  run.run = name;
  for (int scale = 1; scale <= primaryScales; ++scale) {
    run.normScores[static_cast<std::size_t>(scale)] = score;
  }
  return run;
}

TEST(StudyPage, ShowsTheScalesNamesBesideTheirLetters) {
  StudyPageOptions options;
  options.scaleNames[1] = "Vřelost <srdečnost>";
  options.scaleNames[2] = std::string(40, 'n');  // as long as a scales file allows
  const std::string page = studyPage({runOf("AbcDef.s%1", 4), runOf("GhiJkl.s%2", 7)}, {}, options);

  const std::vector<MarkupElement> histograms = elementsOf(page, "svg", "histogram");
  ASSERT_EQ(histograms.size(), 16u);
  struct NameCase {
    std::string label, name;  // "" for the letter alone
  };
  for (const NameCase& c : {NameCase{"A", "Vřelost &lt;srdečnost&gt;"},
                            NameCase{"B", std::string(40, 'n')}, NameCase{"C", ""}}) {
    SCOPED_TRACE(c.label);
    const std::string svg =
        svgOf(page.substr(page.find("data-scale=\"" + c.label + "\"") - 40), "histogram");
    const std::vector<MarkupElement> names = elementsOf(svg, "tspan", "name");
    if (c.name.empty()) {
      EXPECT_TRUE(names.empty());
    } else {
      ASSERT_EQ(names.size(), 1u);
      EXPECT_EQ(names[0].text, c.name);
    }
    const std::vector<MarkupElement> headings = elementsOf(page, "th");
    bool headed = false;
    for (const MarkupElement& heading : headings) {
      if (heading.text != c.label) continue;
      headed = true;
      EXPECT_EQ(heading.has("title") ? heading.attributes.at("title") : "", c.name);
    }
    EXPECT_TRUE(headed);
  }
  const std::string legend = textOf(page.substr(page.find("<dl class=\"legend columns\">")));
  EXPECT_NE(legend.find("A Vřelost <srdečnost>, B " + std::string(40, 'n') + "\n"),
            std::string::npos)
      << legend.substr(0, 2000);
  EXPECT_EQ(page.find("<srdečnost>"), std::string::npos) << "escaped";
}

}  // namespace
}  // namespace kvztest
