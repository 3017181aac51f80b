// kvz-report's profile sheet in a real headless Chromium: one A4 page with every option, each
// primary scale's letter, name, end words, raw and norm score in one row of the printed text
// (pdftotext), and the chart drawn so that no point or label meets its frame, as the browser
// lays the boxes out. Where Chromium or poppler-utils are missing the tests are skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/browser.h"
#include "support/exit_status.h"
#include "support/markup.h"
#include "support/questionnaire.h"
#include "support/study_folder.h"
#include "support/texts.h"
#include "support/tool_run.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

const std::vector<std::string> labels(scaleLabels.begin(), scaleLabels.begin() + 16);
const std::vector<std::string> furtherLabels(scaleLabels.begin() + 16, scaleLabels.end());

// A text of `count` characters from the words of `word` (Czech letters, so that characters,
// not bytes, count).
std::string textOfLength(const std::string& word, std::size_t count) {
  std::string text;
  std::size_t characters = 0;
  while (characters < count) {
    for (const char c : word) {
      if (characters == count) break;
      text += c;
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
    }
    // A character cut in two is completed.
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0xC0)
      text.pop_back();
  }
  return text;
}

struct Names {
  std::string name, low, high;
};

// The names of scale i (0-based): short ones that fit one line of their column, or the longest
// the file allows.
Names namesOf(std::size_t i, bool longest) {
  const std::string& label = i < labels.size() ? labels[i] : furtherLabels[i - labels.size()];
  if (!longest) return {"Škála " + label + " testu", "málo " + label, "hodně " + label};
  return {label + " " + textOfLength("žluťoučký kůň úpěl ", 40 - label.size() - 1),
          label + " " + textOfLength("ďábelské ódy ", 30 - label.size() - 1),
          label + " " + textOfLength("příliš často ", 30 - label.size() - 1)};
}

std::string scalesFile(bool longest) {
  std::string file;
  for (std::size_t i = 0; i < labels.size() + furtherLabels.size(); ++i) {
    const Names names = namesOf(i, longest);
    if (i < labels.size()) {
      file += labels[i] + "\t" + names.name + "\t" + names.low + "\t" + names.high + "\n";
    } else {
      file += furtherLabels[i - labels.size()] + "\t" + names.name + "\n";
    }
  }
  return file;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> wordsOf(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// A norms file whose every block gives the odd scales (A, C, ...) `low` and the even ones
// `high`, whatever the raw score: the points stand at both ends of the axis in every row.
std::string normsAtBothEnds(int low, int high) {
  std::string file;
  for (int line = 0; line < normsRowCount; ++line) {
    for (int scale = 1; scale <= 16; ++scale) file += normsField(scale % 2 == 1 ? low : high);
    file += "\r\n";
  }
  return file;
}

TEST(KvzReportSheetInBrowser, IsOneA4PageWithEachScalesRowInItsPlace) {
  SKIP_WITHOUT_BROWSER_AND_PDF_TOOLS();
  struct SheetCase {
    std::string what;
    bool longest;
    std::vector<std::string> options;
  };
  const SheetCase cases[] = {
      {"Czech", false, {}},
      {"English, with the times and the examiner",
       false,
       {"--lang", "en", "--times", "--examiner", "Mgr. Jana Veselá, Ph.D."}},
      {"the longest names and ends, with the times", true, {"--times"}},
  };
  for (const SheetCase& c : cases) {
    SCOPED_TRACE(c.what);
    Workspace folder;
    writeStudyQuestionnaire(folder, 56);
    folder.write("skaly.txt", scalesFile(c.longest));
    makeRun(folder, {"Dvořáková", "Eva", "2", "19", "1", "22.2.2002"}, studyAnswers(56));
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"--pdf", "-o", "out", "DvoEva.s%2"});
    const ToolRun run = runTool(folder.path(), KVZ_REPORT_BINARY, arguments);
    ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
    const std::string pdf = folder.pathOf("out/DvoEva.s-2.pdf");
    EXPECT_EQ(pdfPageCount(pdf), 1);

    const std::vector<std::string> raw = resultFields(folder.read("DvoEva.v%2"));
    const std::vector<std::string> norm = resultFields(folder.read("DvoEva.h%2"));
    const ToolRun layout =
        runTool(folder.path(), programOnPath("pdftotext"), {"-layout", pdf, "-"});
    ASSERT_EQ(layout.status, exitedWith(0)) << layout.standardError;
    const std::vector<std::string> lines = linesOf(layout.standardOutput);
    for (std::size_t i = 0; i < labels.size(); ++i) {
      SCOPED_TRACE(labels[i]);
      const Names names = namesOf(i, c.longest);
      // The row: the line that starts with the letter; its name, low end, raw score, norm score
      // and high end follow in this order (a long text's first line).
      const auto row = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
        const std::vector<std::string> words = wordsOf(line);
        return !words.empty() && words[0] == labels[i];
      });
      ASSERT_NE(row, lines.end()) << layout.standardOutput;
      const std::vector<std::string> words = wordsOf(*row);
      const auto firstWords = [](const std::string& text, std::size_t count) {
        std::vector<std::string> all = wordsOf(text);
        all.resize(std::min(all.size(), count));
        return all;
      };
      std::vector<std::string> expected = firstWords(names.name, c.longest ? 2 : 3);
      for (const std::string& word : firstWords(names.low, 1)) expected.push_back(word);
      expected.push_back(std::to_string(std::stoi(raw[i])));
      expected.push_back(std::to_string(std::stoi(norm[i])));
      for (const std::string& word : firstWords(names.high, 1)) expected.push_back(word);
      std::size_t at = 1;
      for (const std::string& word : expected) {
        while (at < words.size() && words[at] != word) ++at;
        EXPECT_LT(at, words.size()) << "\"" << word << "\" in its order in: " << *row;
        ++at;
      }
    }
    // Every word of every name on the page.
    const std::string text = pdfText(pdf);
    for (std::size_t i = 0; i < labels.size() + furtherLabels.size(); ++i) {
      const Names names = namesOf(i, c.longest);
      for (const std::string& part :
           {names.name, i < labels.size() ? names.low : "", i < labels.size() ? names.high : ""}) {
        for (const std::string& word : wordsOf(part)) {
          EXPECT_NE(text.find(word), std::string::npos) << word;
        }
      }
    }
  }
}

// A box as the browser lays it out (getBBox, in the chart's units).
struct Box {
  std::string what;
  double x = 0, y = 0, width = 0, height = 0;
};

// The boxes of the chart's points, score labels, tick labels and frame, measured by a script
// added to the page and read back from the DOM.
std::vector<Box> laidOutBoxes(Workspace& folder, const std::string& page) {
  std::string html = folder.read(page);
  const std::string measure = R"js(<script>
var out = [];
["rect.frame", "circle.point", "text.value", "text.tick-label"].forEach(function (selector) {
  document.querySelectorAll("svg.profile " + selector).forEach(function (e) {
    var b = e.getBBox();
    out.push(selector + " " + b.x + " " + b.y + " " + b.width + " " + b.height);
  });
});
document.body.setAttribute("data-boxes", out.join(";"));
</script>)js";
  html.insert(html.rfind("</body>"), measure);
  folder.write("measured.html", html);
  const ToolRun dom = dumpDom(folder.pathOf("measured.html"));
  EXPECT_EQ(dom.status, exitedWith(0)) << dom.standardError;
  std::smatch match;
  const std::regex boxes("data-boxes=\"([^\"]*)\"");
  EXPECT_TRUE(std::regex_search(dom.standardOutput, match, boxes));
  std::vector<Box> found;
  std::istringstream list(match.size() > 1 ? match[1].str() : "");
  for (std::string item; std::getline(list, item, ';');) {
    std::istringstream fields(item);
    Box box;
    fields >> box.what >> box.x >> box.y >> box.width >> box.height;
    found.push_back(box);
  }
  return found;
}

TEST(KvzReportSheetInBrowser, NoPointOrLabelMeetsTheFrameAndTheAxisSpansIt) {
  SKIP_WITHOUT_BROWSER_AND_PDF_TOOLS();
  struct AxisCase {
    std::string what;
    int low, high;
  };
  const AxisCase cases[] = {
      {"stens: points at 1 and 10 in every row, A's among them", 1, 10},
      {"a wider axis of its norms", 0, 40},
  };
  for (const AxisCase& c : cases) {
    SCOPED_TRACE(c.what);
    Workspace folder;
    writeStudyQuestionnaire(folder, 36);
    folder.write("norms.txt", normsAtBothEnds(c.low, c.high));
    makeRun(folder, {"Novák", "Jan", "1", "30", "2", "1.1.2000"}, studyAnswers(36));
    const ToolRun run = runTool(folder.path(), KVZ_REPORT_BINARY, {"-o", "out", "NovJan.s%1"});
    ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
    const std::string svg = svgOf(folder.read("out/NovJan.s-1.html"), "profile");

    // As written: the axis from the frame's left edge to its right, its end ticks inside.
    const std::vector<MarkupElement> frames = elementsOf(svg, "rect", "frame");
    const std::vector<MarkupElement> axes = elementsOf(svg, "line", "axis");
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(axes.size(), 1u);
    const double left = frames[0].number("x");
    const double right = left + frames[0].number("width");
    const double top = frames[0].number("y");
    const double bottom = top + frames[0].number("height");
    EXPECT_EQ(axes[0].number("x1"), left);
    EXPECT_EQ(axes[0].number("x2"), right);
    const std::vector<MarkupElement> ticks = elementsOf(svg, "line", "tick");
    ASSERT_GE(ticks.size(), 2u);
    EXPECT_EQ(ticks.front().attributes.at("data-score"), std::to_string(c.low));
    EXPECT_EQ(ticks.back().attributes.at("data-score"), std::to_string(c.high));
    EXPECT_GT(ticks.front().number("x1"), left);
    EXPECT_LT(ticks.back().number("x1"), right);
    const std::vector<MarkupElement> points = elementsOf(svg, "circle", "point");
    ASSERT_EQ(points.size(), 16u);
    int atLow = 0, atHigh = 0;
    for (const MarkupElement& point : points) {
      atLow += point.number("cx") == ticks.front().number("x1");
      atHigh += point.number("cx") == ticks.back().number("x1");
    }
    EXPECT_EQ(atLow, 8);
    EXPECT_EQ(atHigh, 8);

    // As the browser lays them out: every point and score label inside the frame, clear of its
    // lines, and every tick label above it.
    const std::vector<Box> boxes = laidOutBoxes(folder, "out/NovJan.s-1.html");
    ASSERT_EQ(boxes.size(), 1 + 16 + 16 + ticks.size());
    const Box& frame = boxes[0];
    EXPECT_EQ(frame.what, "rect.frame");
    EXPECT_NEAR(frame.x, left, 0.01);
    EXPECT_NEAR(frame.y + frame.height, bottom, 0.01);
    for (std::size_t i = 1; i < boxes.size(); ++i) {
      const Box& box = boxes[i];
      SCOPED_TRACE(box.what + " " + std::to_string(i));
      EXPECT_GT(box.width, 0);
      if (box.what == "text.tick-label") {
        EXPECT_LT(box.y + box.height, top);
        EXPECT_GT(box.x, left - 20);
        EXPECT_LT(box.x + box.width, right + 20);
      } else {
        EXPECT_GT(box.x, left);
        EXPECT_LT(box.x + box.width, right);
        EXPECT_GT(box.y, top);
        EXPECT_LT(box.y + box.height, bottom);
      }
    }
  }
}

}  // namespace
}  // namespace kvztest
