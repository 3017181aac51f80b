// kvz-report, run as the real program on runs that the real kvz made: the profile chart read
// back as data (each point where its norm score lies on the axis, the labels in order, the
// average band), the texts of the page escaped and in Czech or English, the pseudonyms those of
// kvz-export, the study page's counts, and the command line's answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/markup.h"
#include "support/program_run.h"
#include "support/questionnaire.h"
#include "support/screens.h"
#include "support/study_folder.h"
#include "support/texts.h"
#include "support/tool_run.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

const std::vector<std::string> scaleNames = {
    "A",  "B",  "C", "E",  "F",  "G",  "H",  "I",  "L",  "M",  "N",  "O",  "Q1",  "Q2",
    "Q3", "Q4", "X", "T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8", "T9", "T10", "T11"};

const Respondent jan{"Novák", "Jan", "1", "30", "2", "11.1.2000"};
const Respondent eva{"Dvořáková", "Eva", "2", "19", "1", "22.2.2002"};

// kvz-report with the arguments, run in `folder`.
ToolRun report(const std::string& folder, const std::vector<std::string>& arguments) {
  return runTool(folder, KVZ_REPORT_BINARY, arguments);
}

// A norms file whose every score lies between 1 and 10 (and both occur).
std::string normsFromOneToTen() {
  std::string file;
  for (int line = 0; line < normsRowCount; ++line) {
    std::string row;
    for (int scale = 1; scale <= 16; ++scale) row += normsField((line + scale) % 10 + 1);
    file += row + "\r\n";
  }
  return file;
}

// The values 1 to 28 of a score or time file as numbers.
std::vector<int> scoresOf(const Workspace& folder, const std::string& name) {
  const std::vector<std::string> fields = resultFields(folder.read(name));
  std::vector<int> scores;
  for (std::size_t i = 0; i < 28 && i < fields.size(); ++i) {
    scores.push_back(std::stoi(fields[i]));
  }
  EXPECT_EQ(scores.size(), 28u);
  return scores;
}

constexpr double tolerance = 0.011;  // the page writes positions with two decimals

struct ChartCase {
  std::string what;
  bool oneToTenNorms;
  int axisLow, axisHigh;  // as the norms block gives it
  double bandLow, bandHigh;
};

// Jan: a man of 30, norms block 3 of the men (the file's eighth block, 0-based 7).
const ChartCase chartCases[] = {
    {"norms of 1 to 10: the band 4 to 7", true, 1, 10, 4, 7},
    {"wider norms: the middle third", false, 1, normEntry(7, 26, 16),
     1 + (normEntry(7, 26, 16) - 1) / 3.0, 1 + 2 * (normEntry(7, 26, 16) - 1) / 3.0},
};

TEST(KvzReport, DrawsEachScaleAtItsNormScoreOnTheAxisOfTheNormsBlock) {
  for (const ChartCase& c : chartCases) {
    SCOPED_TRACE(c.what);
    Workspace folder;
    writeStudyQuestionnaire(folder, 56);
    if (c.oneToTenNorms) folder.write("norms.txt", normsFromOneToTen());
    makeRun(folder, jan, studyAnswers(56));
    const ToolRun run = report(folder.path(), {"-o", "out", "NovJan.s%1"});
    ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
    const std::string svg = svgOf(folder.read("out/NovJan.s-1.html"), "profile");
    const std::vector<int> norm = scoresOf(folder, "NovJan.h%1");

    // The axis's ends, and the place of a score between them.
    const std::vector<MarkupElement> ticks = elementsOf(svg, "line", "tick");
    ASSERT_GE(ticks.size(), 2u);
    EXPECT_EQ(ticks.front().attributes.at("data-score"), std::to_string(c.axisLow));
    EXPECT_EQ(ticks.back().attributes.at("data-score"), std::to_string(c.axisHigh));
    const double lowX = ticks.front().number("x1");
    const double highX = ticks.back().number("x1");
    ASSERT_LT(lowX, highX);
    const auto xOf = [&](double score) {
      return lowX + (score - c.axisLow) / (c.axisHigh - c.axisLow) * (highX - lowX);
    };
    for (const MarkupElement& tick : ticks) {
      EXPECT_NEAR(tick.number("x1"), xOf(tick.number("data-score")), tolerance);
    }

    // The labels A ... Q4 from the top down, a point on each label's row at its score, the
    // score printed beside it, and the line through the points in that order.
    const std::vector<MarkupElement> labels = elementsOf(svg, "text", "label");
    const std::vector<MarkupElement> points = elementsOf(svg, "circle", "point");
    const std::vector<MarkupElement> values = elementsOf(svg, "text", "value");
    ASSERT_EQ(labels.size(), 16u);
    ASSERT_EQ(points.size(), 16u);
    ASSERT_EQ(values.size(), 16u);
    std::vector<std::string> polyline;
    for (std::size_t i = 0; i < 16; ++i) {
      SCOPED_TRACE(scaleNames[i]);
      EXPECT_EQ(labels[i].text, scaleNames[i]);
      if (i > 0) {
        EXPECT_GT(labels[i].number("y"), labels[i - 1].number("y"));
      }
      EXPECT_NEAR(points[i].number("cx"), xOf(norm[i]), tolerance);
      // On the label's row: nearer its label than any other.
      const double cy = points[i].number("cy");
      for (std::size_t other = 0; other < 16; ++other) {
        if (other == i) continue;
        EXPECT_LT(std::abs(labels[i].number("y") - cy), std::abs(labels[other].number("y") - cy));
      }
      EXPECT_EQ(values[i].text, std::to_string(norm[i]));
      EXPECT_LT(std::abs(values[i].number("y") - cy), 10);
      EXPECT_LT(std::abs(values[i].number("x") - points[i].number("cx")), 12);
      polyline.push_back(points[i].attributes.at("cx") + "," + points[i].attributes.at("cy"));
    }
    const std::vector<MarkupElement> lines = elementsOf(svg, "polyline", "profile-line");
    ASSERT_EQ(lines.size(), 1u);
    std::string expected;
    for (const std::string& point : polyline) expected += (expected.empty() ? "" : " ") + point;
    EXPECT_EQ(lines[0].attributes.at("points"), expected);

    const std::vector<MarkupElement> band = elementsOf(svg, "rect", "average");
    ASSERT_EQ(band.size(), 1u);
    EXPECT_NEAR(band[0].number("x"), xOf(c.bandLow), tolerance);
    EXPECT_NEAR(band[0].number("x") + band[0].number("width"), xOf(c.bandHigh), 2 * tolerance);
  }
}

// The page holds the respondent, the run's facts, the further scales' raw scores and every
// scale's time, and the data-quality figures.
TEST(KvzReport, ShowsTheRunsFactsScoresTimesAndQuality) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 56);
  makeRun(folder, jan, studyAnswers(56));
  makeRun(folder, eva, std::string(56, '2'));
  folder.remove("DvoEva.j%2");
  const ToolRun run = report(folder.path(), {"-o", "out", "."});
  ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
  ASSERT_TRUE(folder.exists("out/NovJan.s-1.html"));
  ASSERT_TRUE(folder.exists("out/DvoEva.s-2.html"));

  struct PageCase {
    std::string page, run, name, version, gender, age;
    std::vector<std::string> quality;
  };
  const PageCase cases[] = {
      {"out/NovJan.s-1.html",
       "NovJan",
       "Novák Jan",
       "1.0.0",
       "muž",
       "30 (věková skupina norem 25–33)",
       {"Skóry přepočtené z odpovědí souhlasí se soubory výsledků.",
        "Nejdelší řada stejné odpovědi"}},
      {"out/DvoEva.s-2.html",
       "DvoEva",
       "Dvořáková Eva",
       "neznámá",
       "žena",
       "19 (věková skupina norem do 19)",
       {"Běh nemá deník"}},
  };
  const std::string folderName = std::filesystem::canonical(folder.path()).string();
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.page);
    const std::string page = folder.read(c.page);
    std::string text = textOf(page);
    std::erase(text, '\n');
    const std::string stem = c.run;
    const std::string answerFile = stem + (c.gender == "muž" ? ".s%1" : ".s%2");
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(page.find("<html lang=\"cs\">"), std::string::npos);
    for (const std::string& fact : std::vector<std::string>{
             "Profil respondenta: " + c.name, "Verze kvz" + c.version, "Pohlaví" + c.gender,
             "Věk" + c.age, "Počet položek56", "Složka testu" + folderName,
             std::string("Soubor položekitems.txt"), std::string("Soubor pokynůinstr.txt"),
             std::string("Soubor noremnorms.txt"), "Soubor odpovědí" + answerFile}) {
      EXPECT_NE(text.find(fact), std::string::npos) << fact;
    }
    for (const std::string& line : c.quality) EXPECT_NE(text.find(line), std::string::npos) << line;

    // The further scales' raw scores and every scale's time, in the order of the labels.
    const std::vector<int> raw = scoresOf(folder, stem + (c.gender == "muž" ? ".v%1" : ".v%2"));
    const std::vector<int> seconds = scoresOf(folder, stem + (c.gender == "muž" ? ".c%1" : ".c%2"));
    std::string further = "Škála";
    for (int scale = 17; scale <= 28; ++scale) further += scaleNames[scale - 1];
    further += "hrubý skór";
    for (int scale = 17; scale <= 28; ++scale) further += std::to_string(raw[scale - 1]);
    EXPECT_NE(text.find(further), std::string::npos) << further;
    for (const auto& [first, last] : {std::pair{1, 16}, std::pair{17, 28}}) {
      std::string times = "Škála";
      for (int scale = first; scale <= last; ++scale) times += scaleNames[scale - 1];
      times += "čas (s)";
      for (int scale = first; scale <= last; ++scale) {
        times += std::to_string(seconds[scale - 1]);
      }
      EXPECT_NE(text.find(times), std::string::npos) << times;
    }
    // Nothing is loaded from outside the page.
    for (const std::string outside : {"http:", "https:", "src=", "href=", "@import", "url("}) {
      EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    }
  }
}

// A run broken off and taken up again with kvz --resume says so on its page.
TEST(KvzReport, SaysWhenARunWasResumed) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  const std::string keys = studyAnswers(36);
  RunOptions options = withoutTerminal(keyedInput(keys.substr(0, 4), jan));
  options.fakeClock = "2026-01-05 10:00:00";
  {
    ProgramRun run(folder, options);
    EXPECT_EQ(run.wait(), exitedWith(100));
  }
  // ENTER at the resume screen, then at the ready prompt.
  options.input = "\r\n\r\n" + keys.substr(4) + "\r\n";
  options.arguments = {"--resume", "NovJan.s%1"};
  {
    ProgramRun run(folder, options);
    EXPECT_EQ(run.wait(), exitedWith(0)) << printable(run.output());
  }
  makeRun(folder, eva, keys);
  const ToolRun run = report(folder.path(), {"--lang", "en", "-o", "out", "."});
  ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
  const std::string resumed = "The run was broken off and resumed later (kvz --resume).";
  EXPECT_NE(folder.read("out/NovJan.s-1.html").find(resumed), std::string::npos);
  EXPECT_EQ(folder.read("out/DvoEva.s-2.html").find(resumed), std::string::npos);
}

// Texts from the data are shown as text, never as markup; Czech letters pass unchanged, and
// --lang en gives the English page.
TEST(KvzReport, EscapesTheDataAndWritesCzechOrEnglish) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  const Respondent marked{"Žluť<b>&\"x", "Šárka", "2", "25", "1", "1.1.2001 <i>"};
  makeRun(folder, marked, studyAnswers(36));
  const std::vector<std::string> answerFiles = [&] {
    std::vector<std::string> names;
    for (const std::string& name : folder.files()) {
      if (name.find(".s%") != std::string::npos) names.push_back(name);
    }
    return names;
  }();
  ASSERT_EQ(answerFiles.size(), 1u);
  struct LanguageCase {
    std::vector<std::string> options;
    std::string lang, heading, gender;
  };
  const LanguageCase cases[] = {
      {{}, "cs", "Profil primárních škál (normované skóry)", "žena"},
      {{"--lang", "en"}, "en", "Profile of the primary scales (norm scores)", "woman"},
      {{"--lang=en"}, "en", "Profile of the primary scales (norm scores)", "woman"},
  };
  for (const LanguageCase& c : cases) {
    SCOPED_TRACE(c.lang);
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"-o", "out-" + c.lang, answerFiles[0]});
    const ToolRun run = report(folder.path(), arguments);
    ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
    std::string pageName = answerFiles[0];
    std::replace(pageName.begin(), pageName.end(), '%', '-');
    const std::string page = folder.read("out-" + c.lang + "/" + pageName + ".html");
    EXPECT_NE(page.find("<html lang=\"" + c.lang + "\">"), std::string::npos);
    EXPECT_NE(page.find(c.heading), std::string::npos);
    EXPECT_NE(page.find(c.gender), std::string::npos);
    EXPECT_NE(page.find("Žluť&lt;b&gt;&amp;&quot;x Šárka"), std::string::npos);
    EXPECT_NE(page.find("1.1.2001 &lt;i&gt;"), std::string::npos);
    for (const std::string markup : {"<b>", "<i>", "&\"x", "\"x Š"}) {
      EXPECT_EQ(page.find(markup), std::string::npos) << markup;
    }
    EXPECT_NE(textOf(page).find("Žluť<b>&\"x Šárka"), std::string::npos);
  }
}

// With the same key and station, kvz-report shows a run under the pseudonym kvz-export gives
// it, and no name, typed date, code, file name, station or wall-clock time of the run stands
// on any page: the one pseudonym rule of both tools.
TEST(KvzReport, PseudonymsAreThoseOfTheExportAndHideEveryName) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, jan, studyAnswers(36));
  makeRun(folder, eva, std::string(36, '3'));
  Workspace output;
  const std::string key = output.pathOf("study.key");
  const ToolRun exported =
      runTool(output.path(), KVZ_EXPORT_BINARY,
              {"--pseudonymize", key, "--station", "lab-1", "--csv", "csv", folder.path()});
  ASSERT_EQ(exported.status, exitedWith(0)) << exported.standardError;
  const CsvTable runs = readCsv(output.read("csv/runs.csv"));
  ASSERT_EQ(runs.rows.size(), 2u);

  const ToolRun pages = report(
      output.path(), {"--pseudonymize", key, "--station", "lab-1", "-o", "pages", folder.path()});
  ASSERT_EQ(pages.status, exitedWith(0)) << pages.standardError;
  const ToolRun study = report(output.path(), {"--study", "--pseudonymize", key, "--station",
                                               "lab-1", "-o", "study", folder.path()});
  ASSERT_EQ(study.status, exitedWith(0)) << study.standardError;

  std::vector<std::string> written;
  for (const auto& row : runs.rows) {
    const std::string name = "pages/" + row.at("run") + ".html";
    ASSERT_TRUE(output.exists(name)) << name;
    written.push_back(name);
    const std::string page = output.read(name);
    EXPECT_NE(page.find(row.at("run")), std::string::npos);
    EXPECT_NE(page.find(row.at("folder")), std::string::npos);
    EXPECT_EQ(row.at("started"), "") << "left out under pseudonyms";
    EXPECT_NE(output.read("study/index.html").find(row.at("run")), std::string::npos);
  }
  EXPECT_EQ(output.files().size(), 4u);  // the key, csv, pages, study
  written.push_back("study/index.html");
  const std::string realFolder = std::filesystem::canonical(folder.path()).string();
  std::vector<std::string> secrets{realFolder,
                                   folder.path(),
                                   jan.surname,
                                   jan.firstName,
                                   jan.date,
                                   eva.surname,
                                   eva.firstName,
                                   eva.date,
                                   std::string("NovJan"),
                                   std::string("DvoEva"),
                                   std::string(".s%"),
                                   std::string("lab-1")};
  // The runs' wall-clock times to the minute, as the journal writes them and as a page would.
  for (const std::string journal : {"NovJan.j%1", "DvoEva.j%2"}) {
    std::string minute = folder.read(journal).substr(0, 16);
    secrets.push_back(minute);
    minute[10] = ' ';
    secrets.push_back(minute);
  }
  for (const std::string& name : written) {
    SCOPED_TRACE(name);
    const std::string page = output.read(name);
    for (const std::string& secret : secrets) {
      EXPECT_EQ(page.find(secret), std::string::npos) << secret;
    }
  }
}

// The overview: every run in the table, the counts by gender and age group, and the
// histograms' bars holding each scale's norm scores.
TEST(KvzReport, StudyPageCountsTheRunsAndTheirScores) {
  Workspace lab1, lab2;
  for (const Workspace* lab : {&lab1, &lab2}) {
    writeStudyQuestionnaire(*lab, 36);
    lab->write("norms.txt", normsFromOneToTen());
  }
  makeRun(lab1, jan, studyAnswers(36));
  makeRun(lab1, eva, std::string(36, '1'));
  makeRun(lab2, {"Malá", "Ida", "2", "50", "2", "13.3.1975"}, std::string(36, '3'));
  makeRun(lab2, jan, std::string(36, '2'));
  const ToolRun run = report(lab1.path(), {"--study", "-o", "out", ".", lab2.path()});
  ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
  const std::string page = lab1.read("out/index.html");
  EXPECT_EQ(lab1.files().back(), "out");
  EXPECT_FALSE(lab1.exists("out/NovJan.s-1.html"));  // no page per run
  EXPECT_NE(page.find("<b class=\"run-count\">4</b>"), std::string::npos);

  // Rows: man, woman, all; columns: the five age groups, unknown, total.
  std::string counts = textOf(page.substr(page.find("<table class=\"grid counts\">")));
  std::erase(counts, '\n');
  EXPECT_EQ(counts.find("muž0020002žena1000102celkem1020104"), counts.find("muž"))
      << counts.substr(0, 200);

  std::map<std::string, std::vector<int>> scores;  // scale -> every run's norm score
  for (const auto& [lab, name] : {std::pair{&lab1, "NovJan.h%1"}, std::pair{&lab1, "DvoEva.h%2"},
                                  std::pair{&lab2, "MalIda.h%2"}, std::pair{&lab2, "NovJan.h%1"}}) {
    const std::vector<int> norm = scoresOf(*lab, name);
    for (int scale = 1; scale <= 16; ++scale)
      scores[scaleNames[scale - 1]].push_back(norm[scale - 1]);
    // The run's row holds its sixteen norm scores in order.
    std::string row;
    for (int scale = 1; scale <= 16; ++scale)
      row += "<td>" + std::to_string(norm[scale - 1]) + "</td>";
    EXPECT_NE(page.find(row), std::string::npos) << name;
  }
  const std::vector<MarkupElement> histograms = elementsOf(page, "svg", "histogram");
  ASSERT_EQ(histograms.size(), 16u);
  for (int scale = 1; scale <= 16; ++scale) {
    const std::string& label = scaleNames[scale - 1];
    SCOPED_TRACE(label);
    EXPECT_EQ(histograms[scale - 1].attributes.at("data-scale"), label);
    std::map<int, int> expected;
    double sum = 0;
    for (const int score : scores[label]) {
      ++expected[score];
      sum += score;
    }
    std::map<int, int> drawn;
    const std::string svg =
        svgOf(page.substr(page.find("data-scale=\"" + label + "\"") - 40), "histogram");
    for (const MarkupElement& bar : elementsOf(svg, "rect", "bar")) {
      const int count = static_cast<int>(bar.number("data-count"));
      if (count > 0) drawn[static_cast<int>(bar.number("data-score"))] = count;
    }
    EXPECT_EQ(drawn, expected);
    const std::vector<MarkupElement> mean = elementsOf(svg, "line", "mean");
    ASSERT_EQ(mean.size(), 1u);
    EXPECT_NEAR(mean[0].number("data-mean"), sum / 4, 0.006);
  }
  // The sorting script is the page's own.
  EXPECT_NE(page.find("<script>"), std::string::npos);
  EXPECT_EQ(page.find("<script src"), std::string::npos);
}

// Runs of the same answer file name in two folders get pages of two names.
TEST(KvzReport, GivesRunsOfOneNameFromTwoFoldersTwoPages) {
  Workspace lab1, lab2;
  for (const Workspace* lab : {&lab1, &lab2}) {
    writeStudyQuestionnaire(*lab, 36);
    makeRun(*lab, jan, studyAnswers(36));
  }
  const ToolRun run = report(lab1.path(), {"-o", "out", "NovJan.s%1", lab2.pathOf("NovJan.s%1")});
  ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
  EXPECT_TRUE(lab1.exists("out/NovJan.s-1.html"));
  // The second takes a suffix of its run's identity (see kvz_report_pages_test.cpp).
  std::string second;
  for (const auto& entry : std::filesystem::directory_iterator(lab1.pathOf("out"))) {
    if (entry.path().filename() != "NovJan.s-1.html") second = entry.path().filename().string();
  }
  EXPECT_TRUE(second.starts_with("NovJan.s-1.") && second.ends_with(".html")) << second;
  EXPECT_NE(lab1.read("out/" + second).find(std::filesystem::canonical(lab2.path()).string()),
            std::string::npos);
}

struct CommandCase {
  std::string what;
  std::vector<std::string> arguments;
  int status;
  std::string output, error;  // found in standard output, standard error
};

TEST(KvzReport, AnswersItsCommandLine) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, jan, studyAnswers(36));
  RunOptions options = withoutTerminal(keyedInput("1111", eva));
  options.fakeClock = "2026-01-05 10:00:00";
  {
    ProgramRun unfinished(folder, options);
    EXPECT_EQ(unfinished.wait(), exitedWith(100));
  }
  folder.write("Broken.s%1", "1, 2, \r\n");
  const CommandCase cases[] = {
      {"help", {"--help"}, 0, "Usage: kvz-report", ""},
      {"version", {"--version"}, 0, "kvz-report (kvz) " KVZ_VERSION, ""},
      {"no output folder", {"NovJan.s%1"}, 2, "", "no output folder"},
      {"no run", {"-o", "out"}, 2, "", "no run given"},
      {"unknown option", {"--colour", "-o", "out", "."}, 2, "", "unrecognized option '--colour'"},
      {"bad language", {"--lang", "de", "-o", "out", "."}, 2, "", "--lang takes cs or en"},
      {"missing file", {"-o", "out", "NovJan.s%9"}, 2, "", "NovJan.s%9: No such file"},
      {"no answer file", {"-o", "out", "kvz.cfg"}, 2, "", "kvz.cfg: not an answer file"},
      {"unfinished run", {"-o", "out", "DvoEva.s%2"}, 1, "", "DvoEva.s%2: the run is not complete"},
      {"unreadable run", {"-o", "out", "Broken.s%1"}, 1, "", "Broken.s%1"},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolRun run = report(folder.path(), c.arguments);
    EXPECT_EQ(run.status, exitedWith(c.status)) << run.standardError;
    EXPECT_NE(run.standardOutput.find(c.output), std::string::npos) << run.standardOutput;
    EXPECT_NE(run.standardError.find(c.error), std::string::npos) << run.standardError;
  }
  // A folder with a run that cannot be read: the others still get their pages.
  const ToolRun run = report(folder.path(), {"-o", "all", "."});
  EXPECT_EQ(run.status, exitedWith(1)) << run.standardError;
  EXPECT_TRUE(folder.exists("all/NovJan.s-1.html"));
  EXPECT_NE(run.standardError.find("Broken.v%1: error"), std::string::npos);
}

// --pdf without Chromium ends before writing anything, naming the package to install.
TEST(KvzReport, NamesThePackageWhenChromiumIsMissing) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, jan, studyAnswers(36));
  folder.makeDirectory("empty-path");
  RunOptions options = withoutTerminal("", Input::devNull);
  options.program = KVZ_REPORT_BINARY;
  options.arguments = {"--pdf", "-o", "out", "NovJan.s%1"};
  options.environment = {"PATH=" + folder.pathOf("empty-path")};
  ProgramRun run(folder, options);
  EXPECT_EQ(run.wait(), exitedWith(2));
  EXPECT_NE(run.errorOutput().find("Debian package: chromium"), std::string::npos)
      << run.errorOutput();
  EXPECT_FALSE(folder.exists("out"));
}

}  // namespace
}  // namespace kvztest
