// kvz-report's pages in a real headless Chromium with the network shut off: each run's page
// prints on exactly one A4 page whose text (pdftotext) holds the name, the scale labels and the
// scores, and renders to a picture that is not blank; --pdf makes those PDFs itself; the study
// page's table sorts in the browser by its own script. Chromium and poppler-utils are
// installed by .ci/run; where they are missing the tests are skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/browser.h"
#include "support/exit_status.h"
#include "support/program_run.h"
#include "support/questionnaire.h"
#include "support/screens.h"
#include "support/study_folder.h"
#include "support/texts.h"
#include "support/tool_run.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

const std::vector<std::string>& scaleNames = scaleLabels;

// A norms file whose every score lies between 1 and 10.
std::string normsFromOneToTen() {
  std::string file;
  for (int line = 0; line < normsRowCount; ++line) {
    std::string row;
    for (int scale = 1; scale <= 16; ++scale) row += normsField((line * 7 + scale * 3) % 10 + 1);
    file += row + "\r\n";
  }
  return file;
}

std::set<std::string> wordsOf(const std::string& text) {
  std::istringstream words(text);
  std::set<std::string> set;
  for (std::string word; words >> word;) set.insert(word);
  return set;
}

// The share of pixels darker than mid-grey.
double darkShare(const Picture& picture) {
  if (picture.rgba.empty()) return 0;
  std::size_t dark = 0;
  for (std::size_t i = 0; i + 3 < picture.rgba.size(); i += 4) {
    const int luma = (picture.rgba[i] * 3 + picture.rgba[i + 1] * 6 + picture.rgba[i + 2]) / 10;
    if (luma < 128) ++dark;
  }
  return static_cast<double>(dark) / (picture.rgba.size() / 4);
}

struct RunOnPage {
  std::string run, page, name, lang, heading;  // the answer file, the page's file name stem
};

TEST(KvzReportInBrowser, PrintsEachRunOnOnePageWithItsNameLabelsAndScores) {
  SKIP_WITHOUT_BROWSER_AND_PDF_TOOLS();
  Workspace folder;
  writeStudyQuestionnaire(folder, 56);
  folder.write("norms.txt", normsFromOneToTen());
  makeRun(folder, {"Dvořáková", "Eva", "2", "19", "1", "22.2.2002"}, studyAnswers(56));
  // A long name with markup in it.
  makeRun(folder, {"Šťastná<&\">", "Žofie Anežka Marie", "2", "64", "2", "1. ledna 2020"},
          std::string(56, '1'));
  // The first run and its questionnaire again in a folder whose path takes lines to write out.
  std::filesystem::path deep = folder.path();
  for (int level = 0; level < 6; ++level)
    deep /= "velmi-dlouhá-složka-studie-osobnosti-" + std::to_string(level);
  std::filesystem::create_directories(deep);
  for (const std::string name : {"DvoEva.s%2", "DvoEva.v%2", "DvoEva.h%2", "DvoEva.c%2",
                                 "DvoEva.j%2", "kvz.cfg", "items.txt", "instr.txt", "norms.txt"}) {
    std::filesystem::copy_file(folder.pathOf(name), deep / name);
  }
  const ToolRun czech =
      runTool(folder.path(), KVZ_REPORT_BINARY, {"--pdf", "-o", "cs", ".", deep.string()});
  ASSERT_EQ(czech.status, exitedWith(0)) << czech.standardError;
  const ToolRun english = runTool(folder.path(), KVZ_REPORT_BINARY,
                                  {"--pdf", "--lang", "en", "-o", "en", "DvoEva.s%2"});
  ASSERT_EQ(english.status, exitedWith(0)) << english.standardError;

  const RunOnPage pages[] = {
      {"DvoEva.s%2", "DvoEva.s-2", "Dvořáková Eva", "cs", "Profil primárních škál"},
      {"ŠťaŽof.s%2", "ŠťaŽof.s-2", "Šťastná<&\"> Žofie Anežka Ma", "cs", "Profil primárních škál"},
      // The same run again, from the other folder: its pages take its run's suffix.
      {"DvoEva.s%2", "DvoEva.s-2.*", "Dvořáková Eva", "cs", "Profil primárních škál"},
      {"DvoEva.s%2", "DvoEva.s-2", "Dvořáková Eva", "en", "Profile of the primary scales"},
  };
  for (const RunOnPage& page : pages) {
    SCOPED_TRACE(page.lang + "/" + page.page);
    std::string stem = page.page;
    if (stem.ends_with(".*")) {
      for (const auto& entry : std::filesystem::directory_iterator(folder.pathOf(page.lang))) {
        const std::string name = entry.path().stem().string();
        if (name.starts_with(page.page.substr(0, page.page.size() - 1))) stem = name;
      }
    }
    const std::string html = folder.pathOf(page.lang + "/" + stem + ".html");
    const std::string pdf = folder.pathOf(page.lang + "/" + stem + ".pdf");
    ASSERT_TRUE(std::filesystem::exists(pdf)) << pdf;
    EXPECT_EQ(pdfPageCount(pdf), 1);
    const std::string text = pdfText(pdf);
    EXPECT_NE(text.find(page.name), std::string::npos) << text;
    EXPECT_NE(text.find(page.heading), std::string::npos) << text;
    // No header or footer of the browser's own (the page's address, title or date).
    EXPECT_EQ(text.find("file://"), std::string::npos) << text;
    EXPECT_EQ(text.find(".html"), std::string::npos) << text;
    const std::set<std::string> words = wordsOf(text);
    for (const std::string& label : scaleNames) {
      EXPECT_EQ(words.count(label), 1u) << label << " in " << text;
    }
    // Every norm score stands on the page as a word (beside its point).
    std::string scores = folder.read(std::string(page.run).replace(page.run.find(".s%"), 3, ".h%"));
    std::istringstream values(scores);
    for (int scale = 1; scale <= 16; ++scale) {
      std::string value;
      std::getline(values, value, ',');
      value.erase(0, value.find_first_not_of(' '));
      EXPECT_EQ(words.count(value), 1u) << scaleNames[scale - 1] << " = " << value;
    }

    // The same page drawn by the browser at A4's size: ink on it, and far from all ink.
    const std::string png = folder.pathOf(page.lang + "/" + stem + ".png");
    const ToolRun shot = renderPng(html, png);
    ASSERT_EQ(shot.status, exitedWith(0)) << shot.standardError;
    const Picture picture = readPng(png);
    EXPECT_EQ(picture.width, 794);
    EXPECT_GT(darkShare(picture), 0.01);
    EXPECT_LT(darkShare(picture), 0.5);
    // Also as Chromium prints it outside kvz-report.
    const std::string printed = folder.pathOf(page.lang + "/" + stem + ".again.pdf");
    if (page.lang == "en") {
      const ToolRun print = renderPdf(html, printed);
      ASSERT_EQ(print.status, exitedWith(0)) << print.standardError;
      EXPECT_EQ(pdfPageCount(printed), 1);
    }
  }
}

// The study page renders, and a click on a heading sorts its table: numbers as numbers, names
// in Czech order (C before Č before D), a second click the other way round.
TEST(KvzReportInBrowser, SortsTheStudyTableByItsOwnScript) {
  SKIP_WITHOUT_BROWSER_AND_PDF_TOOLS();
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  folder.write("norms.txt", normsFromOneToTen());
  makeRun(folder, {"Čermák", "Petr", "1", "40", "2", "1.1.2020"}, std::string(36, '1'));
  makeRun(folder, {"Dvořáková", "Eva", "2", "19", "1", "1.1.2020"}, studyAnswers(36));
  makeRun(folder, {"Cibulka", "Jan", "1", "22", "2", "1.1.2020"}, std::string(36, '3'));
  makeRun(folder, {"Adam", "Ota", "1", "50", "2", "1.1.2020"}, std::string(36, '2'));
  const ToolRun run =
      runTool(folder.path(), KVZ_REPORT_BINARY, {"--study", "--pdf", "-o", "study", "."});
  ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
  const std::string text = pdfText(folder.pathOf("study/index.pdf"));
  EXPECT_NE(text.find("Přehled studie"), std::string::npos) << text;
  EXPECT_NE(text.find("Dvořáková"), std::string::npos) << text;

  // The page with a script that clicks the headings and notes the order of the rows.
  std::string page = folder.read("study/index.html");
  const std::string clicks = R"js(<script>
var headings = Array.prototype.slice.call(document.querySelectorAll("table.runs th"));
var column = function (text) { return headings.filter(function (h) { return h.textContent === text; })[0]; };
var order = function (heading) {
  return Array.prototype.map.call(document.querySelectorAll("table.runs tbody tr"),
    function (row) { return row.cells[heading.cellIndex].textContent; }).join("|");
};
var record = function (name, heading) { heading.click(); document.body.setAttribute(name, order(heading)); };
record("data-name-up", column("Jméno"));
record("data-name-down", column("Jméno"));
record("data-a-up", column("A"));
record("data-age-up", column("Věk"));
</script>)js";
  page.insert(page.rfind("</body>"), clicks);
  folder.write("study/clicked.html", page);
  const ToolRun dom = dumpDom(folder.pathOf("study/clicked.html"));
  ASSERT_EQ(dom.status, exitedWith(0)) << dom.standardError;
  const auto attribute = [&](const std::string& name) {
    const std::regex pattern(name + "=\"([^\"]*)\"");
    std::smatch match;
    EXPECT_TRUE(std::regex_search(dom.standardOutput, match, pattern)) << name;
    std::vector<std::string> cells;
    std::istringstream list(match.size() > 1 ? match[1].str() : "");
    for (std::string cell; std::getline(list, cell, '|');) cells.push_back(cell);
    return cells;
  };
  const std::vector<std::string> names = {"Adam Ota", "Cibulka Jan", "Čermák Petr",
                                          "Dvořáková Eva"};
  EXPECT_EQ(attribute("data-name-up"), names);
  EXPECT_EQ(attribute("data-name-down"), std::vector<std::string>(names.rbegin(), names.rend()));
  EXPECT_EQ(attribute("data-age-up"), (std::vector<std::string>{"19", "22", "40", "50"}));
  const std::vector<std::string> a = attribute("data-a-up");
  ASSERT_EQ(a.size(), 4u);
  EXPECT_TRUE(std::is_sorted(
      a.begin(), a.end(),
      [](const std::string& x, const std::string& y) { return std::stoi(x) < std::stoi(y); }))
      << a[0] << " " << a[1] << " " << a[2] << " " << a[3];
}

// The study page as Chromium lays it out: in every histogram each label (the scale's, the
// mean's, the count axis's and the scores') lies inside the picture with room to spare and
// meets no other label, the count labels stand left of the count axis and the score labels
// beneath the plot; printed, the page carries its legends and the unfinished run.
TEST(KvzReportInBrowser, StudyPageLabelsStayInsideTheirHistogramsAndThePrintExplainsItself) {
  SKIP_WITHOUT_BROWSER_AND_PDF_TOOLS();
  Workspace folder;
  writeStudyQuestionnaire(folder, 56);
  makeRun(folder, {"Dvořáková", "Eva", "2", "19", "1", "22.2.2002"}, studyAnswers(56));
  makeRun(folder, {"Novák", "Jan", "1", "30", "2", "11.1.2000"}, std::string(56, '1'));
  makeRun(folder, {"Malý", "Petr", "1", "44", "2", "1.1.2020"}, std::string(56, '3'));
  RunOptions options =
      withoutTerminal(keyedInput("1111", Respondent{"Malá", "Ida", "2", "50", "2", "x"}));
  options.fakeClock = "2026-01-05 10:00:00";
  {
    ProgramRun unfinished(folder, options);
    EXPECT_EQ(unfinished.wait(), exitedWith(100));
  }
  const ToolRun run = runTool(folder.path(), KVZ_REPORT_BINARY,
                              {"--study", "--pages", "--pdf", "-o", "study", "."});
  ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
  const std::string text = pdfText(folder.pathOf("study/index.pdf"));
  for (const std::string shown : {"Co znamenají sloupce", "rychlé N", "pokrač.", "bez deníku",
                                  "Nedokončené a vyřazené běhy", "Malá Ida", "Svislá osa"}) {
    EXPECT_NE(text.find(shown), std::string::npos) << shown << " in " << text;
  }
  EXPECT_TRUE(std::filesystem::exists(folder.pathOf("study/NovJan.s-1.pdf")));

  std::string page = folder.read("study/index.html");
  const std::string check = R"js(<script>
var faults = [], labels = 0;
document.querySelectorAll("svg.histogram").forEach(function (svg) {
  var scale = svg.getAttribute("data-scale");
  var box = svg.viewBox.baseVal, room = 0.5;
  var countAxis = svg.querySelector("line.count-axis"), scoreAxis = svg.querySelector("line.score-axis");
  var texts = Array.prototype.slice.call(svg.querySelectorAll("text"));
  var boxes = texts.map(function (t) { return t.getBBox(); });
  texts.forEach(function (t, i) {
    var b = boxes[i], name = scale + " " + t.getAttribute("class") + " '" + t.textContent + "'";
    if (b.width <= 0 || b.height <= 0) faults.push(name + " has no size");
    if (b.x < box.x + room || b.y < box.y + room || b.x + b.width > box.x + box.width - room ||
        b.y + b.height > box.y + box.height - room) faults.push(name + " meets the frame");
    if (t.classList.contains("count-label")) {
      ++labels;
      if (b.x + b.width >= countAxis.x1.baseVal.value) faults.push(name + " meets the count axis");
    }
    if (t.classList.contains("score-label") && b.y <= scoreAxis.y1.baseVal.value)
      faults.push(name + " meets the score axis");
    for (var j = 0; j < i; ++j) {
      var o = boxes[j];
      if (b.x < o.x + o.width && o.x < b.x + b.width && b.y < o.y + o.height && o.y < b.y + b.height)
        faults.push(name + " meets '" + texts[j].textContent + "'");
    }
  });
  svg.querySelectorAll("rect.bar").forEach(function (bar) {
    var b = bar.getBBox();
    if (b.x < countAxis.x1.baseVal.value || b.y + b.height > scoreAxis.y1.baseVal.value + 0.01)
      faults.push(scale + " bar " + bar.getAttribute("data-score") + " leaves the plot");
  });
});
document.body.setAttribute("data-faults", faults.join("|"));
document.body.setAttribute("data-count-labels", String(labels));
</script>)js";
  page.insert(page.rfind("</body>"), check);
  folder.write("study/checked.html", page);
  const ToolRun dom = dumpDom(folder.pathOf("study/checked.html"));
  ASSERT_EQ(dom.status, exitedWith(0)) << dom.standardError;
  std::smatch match;
  ASSERT_TRUE(std::regex_search(dom.standardOutput, match, std::regex("data-faults=\"([^\"]*)\"")));
  EXPECT_EQ(match[1].str(), "");
  ASSERT_TRUE(
      std::regex_search(dom.standardOutput, match, std::regex("data-count-labels=\"([0-9]+)\"")));
  EXPECT_GE(std::stoi(match[1].str()), 16 * 2);
}

}  // namespace
}  // namespace kvztest
