// kvz-report, run as the real program on runs that the real kvz made: the profile chart read
// back as data (each point where its norm score lies on the axis, the labels in order, the
// average band), the texts of the page escaped and in Czech or English, the pseudonyms those of
// kvz-export, the study page's counts, and the command line's answers.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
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

const std::vector<std::string>& scaleNames = scaleLabels;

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
// A run of `who` broken off after four items (its input ends there), on a clock that stands
// still; fails the test unless kvz ends as a broken-off run does.
void makeUnfinishedRun(const Workspace& folder, const Respondent& who) {
  RunOptions options = withoutTerminal(keyedInput("1111", who));
  options.fakeClock = "2026-01-05 10:00:00";
  ProgramRun unfinished(folder, options);
  EXPECT_EQ(unfinished.wait(), exitedWith(100));
}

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
    // Over the whole steps of the band: half a step beyond each of its ends.
    EXPECT_NEAR(band[0].number("x"), xOf(c.bandLow - 0.5), tolerance);
    EXPECT_NEAR(band[0].number("x") + band[0].number("width"), xOf(c.bandHigh + 0.5),
                2 * tolerance);
  }
}

// The page holds the respondent, the norms group, the further scales' raw scores and the
// data-quality figures, a foot with the run's files, kvz's version and the folder's last two
// parts; every scale's time only with --times.
TEST(KvzReport, ShowsTheRunsFactsScoresTimesAndQuality) {
  Workspace lab;
  writeStudyQuestionnaire(lab, 56);
  makeRun(lab, jan, studyAnswers(56));
  makeRun(lab, eva, std::string(56, '2'));
  lab.remove("DvoEva.j%2");
  // The runs in a folder two levels down, as a lab keeps them.
  Workspace folder;
  const std::filesystem::path tested = folder.pathOf("lab-1/2026");
  std::filesystem::create_directories(tested);
  for (const std::string& name : lab.files())
    std::filesystem::copy_file(lab.pathOf(name), tested / name);
  const ToolRun run = report(folder.path(), {"-o", "out", "lab-1/2026"});
  ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
  const ToolRun withTimes = report(folder.path(), {"--times", "-o", "times", "lab-1/2026"});
  ASSERT_EQ(withTimes.status, exitedWith(0)) << withTimes.standardError;
  ASSERT_TRUE(folder.exists("out/NovJan.s-1.html"));
  ASSERT_TRUE(folder.exists("out/DvoEva.s-2.html"));

  struct PageCase {
    std::string page, run, name, version, gender, age, normGroup;
    std::vector<std::string> quality;
  };
  const PageCase cases[] = {
      {"NovJan.s-1.html",
       "NovJan",
       "Novák Jan",
       "1.0.0",
       "muž",
       "30",
       "muži 25–33",
       {"Skóry přepočtené z odpovědí souhlasí se soubory výsledků.",
        "Nejdelší řada stejné odpovědi"}},
      {"DvoEva.s-2.html",
       "DvoEva",
       "Dvořáková Eva",
       "neznámá",
       "žena",
       "19",
       "ženy do 19",
       {"Běh nemá deník"}},
  };
  const std::string fullFolder = std::filesystem::canonical(tested).string();
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.page);
    const std::string page = folder.read("out/" + c.page);
    const std::string timesPage = folder.read("times/" + c.page);
    std::string text = textOf(page);
    std::erase(text, '\n');
    const std::string stem = c.run;
    const std::string answerFile = stem + (c.gender == "muž" ? ".s%1" : ".s%2");
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(page.find("<html lang=\"cs\">"), std::string::npos);
    for (const std::string& fact :
         std::vector<std::string>{"Profil respondenta: " + c.name, "Pohlaví" + c.gender,
                                  "Věk" + c.age, "Normy" + c.normGroup, "odpovědi: " + answerFile,
                                  "položky: items.txt", "pokyny: instr.txt", "normy: norms.txt",
                                  "kvz: " + c.version, "složka: …/lab-1/2026"}) {
      EXPECT_NE(text.find(fact), std::string::npos) << fact;
    }
    EXPECT_EQ(page.find(fullFolder), std::string::npos) << "the folder's full path";
    for (const std::string& line : c.quality) EXPECT_NE(text.find(line), std::string::npos) << line;

    // The further scales' raw scores and every scale's time, in the order of the labels.
    const std::vector<int> raw = scoresOf(lab, stem + (c.gender == "muž" ? ".v%1" : ".v%2"));
    const std::vector<int> seconds = scoresOf(lab, stem + (c.gender == "muž" ? ".c%1" : ".c%2"));
    std::string further = "Škála";
    for (int scale = 17; scale <= 28; ++scale) further += scaleNames[scale - 1];
    further += "hrubý skór";
    for (int scale = 17; scale <= 28; ++scale) further += std::to_string(raw[scale - 1]);
    EXPECT_NE(text.find(further), std::string::npos) << further;
    // Every scale's time in one table, only with --times.
    std::string times = "Škála";
    for (int scale = 1; scale <= 28; ++scale) times += scaleNames[scale - 1];
    times += "čas (s)";
    for (int scale = 1; scale <= 28; ++scale) times += std::to_string(seconds[scale - 1]);
    EXPECT_EQ(text.find("čas (s)"), std::string::npos) << "without --times";
    std::string timesText = textOf(timesPage);
    std::erase(timesText, '\n');
    EXPECT_NE(timesText.find(times), std::string::npos) << times;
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
  // An unfinished run, listed on the study page by the pseudonym of its place.
  const Respondent ida{"Malá", "Ida", "2", "50", "2", "13.3.1975"};
  makeUnfinishedRun(folder, ida);
  Workspace output;
  const std::string key = output.pathOf("study.key");
  const ToolRun exported =
      runTool(output.path(), KVZ_EXPORT_BINARY,
              {"--pseudonymize", key, "--station", "lab-1", "--csv", "csv", folder.path()});
  ASSERT_EQ(exported.status, exitedWith(0)) << exported.standardError;
  const CsvTable runs = readCsv(output.read("csv/runs.csv"));
  ASSERT_EQ(runs.rows.size(), 2u);
  const CsvTable unfinished = readCsv(output.read("csv/unfinished.csv"));
  ASSERT_EQ(unfinished.rows.size(), 1u);

  const ToolRun pages = report(
      output.path(), {"--pseudonymize", key, "--station", "lab-1", "-o", "pages", folder.path()});
  ASSERT_EQ(pages.status, exitedWith(0)) << pages.standardError;
  const ToolRun study = report(output.path(), {"--study", "--pseudonymize", key, "--station",
                                               "lab-1", "-o", "study", folder.path()});
  ASSERT_EQ(study.status, exitedWith(0)) << study.standardError;

  const std::string overview = output.read("study/index.html");
  const std::string listed = overview.substr(overview.find("<table class=\"grid unfinished\">"));
  EXPECT_NE(listed.find(unfinished.rows[0].at("run")), std::string::npos);
  EXPECT_NE(overview.find(unfinished.rows[0].at("folder")), std::string::npos);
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
                                   ida.surname,
                                   ida.firstName,
                                   std::string("MalIda"),
                                   std::string("NovJan"),
                                   std::string("DvoEva"),
                                   std::string(".s%"),
                                   std::string("lab-1")};
  // The runs' wall-clock times to the minute, as the journal writes them and as a page would.
  for (const std::string journal : {"NovJan.j%1", "DvoEva.j%2", "MalIda.j%2"}) {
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
    // The count axis: labelled ticks from 0 up in equal steps, to at least the highest bar,
    // and each bar as high as its count on that axis.
    const std::vector<MarkupElement> ticks = elementsOf(svg, "line", "count-tick");
    const std::vector<MarkupElement> tickLabels = elementsOf(svg, "text", "count-label");
    ASSERT_GE(ticks.size(), 2u);
    ASSERT_EQ(tickLabels.size(), ticks.size());
    const double zeroY = ticks.front().number("y1");
    const double step = ticks[1].number("data-count");
    const double topCount = ticks.back().number("data-count");
    const double topY = ticks.back().number("y1");
    EXPECT_EQ(ticks.front().number("data-count"), 0);
    for (std::size_t i = 0; i < ticks.size(); ++i) {
      EXPECT_EQ(ticks[i].number("data-count"), step * static_cast<double>(i));
      EXPECT_EQ(tickLabels[i].text, ticks[i].attributes.at("data-count"));
      EXPECT_NEAR(ticks[i].number("y1"), zeroY + (topY - zeroY) * step * i / topCount, tolerance);
    }
    for (const MarkupElement& bar : elementsOf(svg, "rect", "bar")) {
      const int count = static_cast<int>(bar.number("data-count"));
      EXPECT_LE(count, topCount);
      EXPECT_NEAR(bar.number("y") + bar.number("height"), zeroY, tolerance);
      EXPECT_NEAR(bar.number("y"), zeroY + (topY - zeroY) * count / topCount, tolerance);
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

// The names in a folder, sorted.
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The names of the files in `folder` that `action` opens, as the kernel reports them
// (inotify), the folder itself left out.
std::set<std::string> filesOpenedIn(const std::string& folder,
                                    const std::function<void()>& action) {
  const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  EXPECT_GE(watcher, 0);
  EXPECT_GE(::inotify_add_watch(watcher, folder.c_str(), IN_OPEN), 0);
  action();
  std::set<std::string> opened;
  alignas(inotify_event) char buffer[1 << 16];
  for (ssize_t length; (length = ::read(watcher, buffer, sizeof buffer)) > 0;) {
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      EXPECT_EQ(event->mask & IN_Q_OVERFLOW, 0u);
      if (event->len > 0) opened.insert(event->name);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  ::close(watcher);
  return opened;
}

// Every `from` in `text` replaced by `to`.
std::string replacedAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A run asked for by its answer file or journal is read alone: the folder's other answer
// files, which cannot be read, are not opened (as the kernel tells) and their faults not
// reported, while the run's own faults and its questionnaire's are reported as when its
// folder, holding it alone, is read whole.
TEST(KvzReport, ReadsARunAskedForAloneWithoutTheOtherRunsOfItsFolder) {
  const auto addBadNeighbours = [](const Workspace& folder) {
    ASSERT_EQ(::mkfifo(folder.pathOf("Fifo.s%1").c_str(), 0600), 0);
    folder.write("Junk.s%2", "junk\r\n");
    folder.write("Shut.s%1", "1, 2, \r\n");
    ASSERT_EQ(::chmod(folder.pathOf("Shut.s%1").c_str(), 0), 0);
    folder.makeDirectory("Dir.s%1");
    folder.write("Lone.j%2", "nonsense\n");
  };
  const std::vector<std::string> neighbours = {"Fifo.s%1", "Junk.", "Shut.", "Dir.s%1", "Lone.j%2"};
  {
    // The folder read whole sees every one of them.
    Workspace folder;
    writeStudyQuestionnaire(folder, 36);
    makeRun(folder, jan, studyAnswers(36));
    addBadNeighbours(folder);
    const ToolRun whole = report(folder.path(), {"-o", "out", "."});
    EXPECT_EQ(whole.status, exitedWith(1)) << whole.standardError;
    for (const std::string name : {"Fifo.s%1", "Junk.", "Dir.s%1", "Lone.j%2"}) {
      EXPECT_NE(whole.standardError.find(name), std::string::npos) << name;
    }
  }
  struct AloneCase {
    std::string what;
    std::string run;                             // as given; "" for the path of its answer file
    std::function<void(const Workspace&)> harm;  // done to the folder after the run
  };
  const AloneCase cases[] = {
      {"its answer file", "NovJan.s%1", nullptr},
      {"its journal", "NovJan.j%1", nullptr},
      {"its answer file's path", "", nullptr},
      {"its raw-score file missing", "NovJan.s%1",
       [](const Workspace& folder) { folder.remove("NovJan.v%1"); }},
      {"its journal damaged", "NovJan.j%1",
       [](const Workspace& folder) {
         folder.write("NovJan.j%1", folder.read("NovJan.j%1") + "nonsense\n");
       }},
      {"its answer file gone, its journal complete", "NovJan.j%1",
       [](const Workspace& folder) { folder.remove("NovJan.s%1"); }},
      {"its folder's norms file a folder", "NovJan.s%1",
       [](const Workspace& folder) {
         folder.remove("norms.txt");
         folder.makeDirectory("norms.txt");
       }},
  };
  for (const AloneCase& c : cases) {
    SCOPED_TRACE(c.what);
    Workspace folder, alone;
    for (const Workspace* each : {&folder, &alone}) {
      writeStudyQuestionnaire(*each, 36);
      makeRun(*each, jan, studyAnswers(36));
      if (c.harm) c.harm(*each);
    }
    addBadNeighbours(folder);
    const ToolRun expected = report(alone.path(), {"-o", "out", "."});
    const std::string run = c.run.empty() ? folder.pathOf("NovJan.s%1") : c.run;
    ToolRun page;
    const std::set<std::string> opened = filesOpenedIn(folder.path(), [&] {
      page = report(folder.path(), {"-o", "out", run});
    });
    EXPECT_EQ(page.status, expected.status) << page.standardError;
    for (const std::string& name : opened) {
      EXPECT_TRUE(name.starts_with("NovJan.") || name == "out" || name == "kvz.cfg" ||
                  name == "items.txt" || name == "instr.txt" || name == "norms.txt")
          << name << " opened";
    }
    const std::string aloneFolder = std::filesystem::canonical(alone.path()).string();
    const std::string ownFolder = std::filesystem::canonical(folder.path()).string();
    // The faults found (FILE:LINE:COLUMN: ...), leaving aside the lines on the run asked for.
    const auto faults = [](const std::string& errors) {
      std::string found;
      for (const std::string& line : splitLines(errors, "\n")) {
        if (line.starts_with("/")) found += line + "\n";
      }
      return found;
    };
    const std::string errors = faults(replacedAll(expected.standardError, aloneFolder, ownFolder));
    if (c.what == "its answer file gone, its journal complete") {
      EXPECT_NE(errors.find("NovJan.j%1: error"), std::string::npos) << errors;
    }
    EXPECT_EQ(faults(page.standardError), errors);
    for (const std::string& name : neighbours) {
      EXPECT_EQ(page.standardError.find(name), std::string::npos) << name;
    }
    EXPECT_EQ(namesIn(folder.pathOf("out")), namesIn(alone.pathOf("out")));
  }
}

// The unfinished and void runs of the study stand beneath its table, each with the standing
// kvz --list gives it, and a legend says what each standing shown means.
TEST(KvzReport, StudyPageListsTheUnfinishedAndVoidRunsWithTheirStandings) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, jan, studyAnswers(36));
  makeRun(folder, eva, std::string(36, '2'));
  const Respondent ida{"Malá", "Ida", "2", "50", "2", "13.3.1975"};
  makeUnfinishedRun(folder, ida);
  const ToolRun voided =
      runTool(folder.path(), KVZ_BINARY, {"--void", "DvoEva.s%2", "--reason", "omyl <b>"});
  ASSERT_EQ(voided.status, exitedWith(0)) << voided.standardError;
  folder.write("PlaHol.s%2", placeholder());
  const ToolRun listing = runTool(folder.path(), KVZ_BINARY, {"--list", "--tsv"});
  ASSERT_EQ(listing.status, exitedWith(0)) << listing.standardError;
  std::map<std::string, std::string> standings;  // of the runs that are not complete
  for (const std::string& line : splitLines(listing.standardOutput, "\n")) {
    const std::vector<std::string> fields = splitLines(line, "\t");
    if (fields.size() < 6 || fields[0] == "answer_file" || fields[5] == "complete") continue;
    standings[fields[0]] = fields[5];
  }
  ASSERT_EQ(standings.size(), 3u) << listing.standardOutput;

  struct LanguageCase {
    std::vector<std::string> options;
    std::string voidMeaning, idaNote;
  };
  const LanguageCase languages[] = {
      {{}, "vyřazen příkazem kvz --void", "lze pokračovat: kvz --resume"},
      {{"--lang", "en"}, "set aside with kvz --void", "can go on: kvz --resume"},
  };
  for (const LanguageCase& language : languages) {
    SCOPED_TRACE(language.idaNote);
    std::vector<std::string> arguments = language.options;
    arguments.insert(arguments.end(), {"--study", "-o", "out", "."});
    const ToolRun run = report(folder.path(), arguments);
    // The placeholder is a warning: the study is read whole.
    ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
    const std::string page = folder.read("out/index.html");
    EXPECT_NE(page.find("<b class=\"run-count\">1</b>"), std::string::npos);
    EXPECT_NE(page.find("<b class=\"unfinished-count\">3</b>"), std::string::npos);
    EXPECT_NE(page.find("href=\"#unfinished\""), std::string::npos);
    const std::string table = page.substr(page.find("<table class=\"grid unfinished\">"));
    std::map<std::string, std::string> listed;  // answer file -> standing
    std::map<std::string, std::string> rowText;
    for (const std::string& row : splitLines(table.substr(0, table.find("</table>")), "</tr>")) {
      const std::vector<MarkupElement> cells = elementsOf(row, "td");
      if (cells.size() < 4) continue;
      const std::vector<MarkupElement> standing = elementsOf(row, "td", "standing");
      ASSERT_EQ(standing.size(), 1u);
      listed[textOf(cells[1].text)] = standing[0].text;
      rowText[textOf(cells[1].text)] = textOf(row);
    }
    EXPECT_EQ(listed, standings);
    EXPECT_NE(rowText["MalIda.s%2"].find("Malá Ida"), std::string::npos) << rowText["MalIda.s%2"];
    EXPECT_NE(rowText["MalIda.s%2"].find("4 / 36"), std::string::npos) << rowText["MalIda.s%2"];
    EXPECT_NE(rowText["MalIda.s%2"].find(language.idaNote), std::string::npos);
    EXPECT_NE(rowText["PlaHol.s%2"].find("– / 36"), std::string::npos) << rowText["PlaHol.s%2"];
    EXPECT_NE(rowText["DvoEva.s%2"].find("omyl <b>"), std::string::npos) << rowText["DvoEva.s%2"];
    EXPECT_EQ(page.find("omyl <b>"), std::string::npos) << "escaped";
    // The legend: each standing shown, with what it means.
    const std::string legend = page.substr(page.find("<dl class=\"legend standings\">"));
    std::map<std::string, std::string> meanings;
    const std::vector<MarkupElement> terms =
        elementsOf(legend.substr(0, legend.find("</dl>")), "dt");
    const std::vector<MarkupElement> meaningsOf =
        elementsOf(legend.substr(0, legend.find("</dl>")), "dd");
    ASSERT_EQ(terms.size(), meaningsOf.size());
    for (std::size_t i = 0; i < terms.size(); ++i) meanings[terms[i].text] = meaningsOf[i].text;
    std::set<std::string> shown;
    for (const auto& [run, standing] : standings)
      shown.insert(standing.substr(0, standing.find(' ')));
    EXPECT_EQ(meanings.size(), shown.size());
    for (const std::string& standing : shown) {
      ASSERT_EQ(meanings.count(standing), 1u) << standing;
      EXPECT_FALSE(meanings[standing].empty()) << standing;
    }
    EXPECT_NE(meanings["void"].find(language.voidMeaning), std::string::npos) << meanings["void"];
  }
}

// The legend names every column of the runs table and every flag its data-quality column can
// hold, in Czech and in English, with names or under pseudonyms.
TEST(KvzReport, StudyPageLegendNamesEveryColumnAndFlag) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, jan, studyAnswers(36));  // on a clock that stands still: every answer fast
  makeRun(folder, eva, std::string(36, '2'));
  folder.remove("DvoEva.j%2");
  struct LegendCase {
    std::vector<std::string> options;
    std::string fast, noJournal, pokrac;
  };
  const LegendCase cases[] = {
      {{}, "rychlé 36", "bez deníku", "pokrač."},
      {{"--lang", "en"}, "fast 36", "no journal", "resumed"},
      {{"--pseudonymize", "key", "--station", "lab"}, "rychlé 36", "bez deníku", "pokrač."},
      {{"--lang", "en", "--pseudonymize", "key"}, "fast 36", "no journal", "resumed"},
  };
  for (const LegendCase& c : cases) {
    SCOPED_TRACE(c.fast + (c.options.size() > 2 ? " pseudonymous" : ""));
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"--study", "-o", "out", "."});
    const ToolRun run = report(folder.path(), arguments);
    ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
    const std::string page = folder.read("out/index.html");
    const auto legendOf = [&](const std::string& css) {
      const std::string from = page.substr(page.find("<dl class=\"legend " + css + "\">"));
      const std::string list = from.substr(0, from.find("</dl>"));
      std::map<std::string, std::string> entries;
      const std::vector<MarkupElement> terms = elementsOf(list, "dt");
      const std::vector<MarkupElement> meanings = elementsOf(list, "dd");
      EXPECT_EQ(terms.size(), meanings.size());
      for (std::size_t i = 0; i < terms.size() && i < meanings.size(); ++i) {
        EXPECT_FALSE(meanings[i].text.empty()) << terms[i].text;
        entries[textOf(terms[i].text)] = textOf(meanings[i].text);
      }
      return entries;
    };
    const std::map<std::string, std::string> columns = legendOf("columns");
    const std::map<std::string, std::string> flags = legendOf("flags");
    const std::string head = page.substr(page.find("<table class=\"grid runs\">"));
    const std::vector<MarkupElement> headings =
        elementsOf(head.substr(0, head.find("</thead>")), "th");
    ASSERT_GT(headings.size(), 16u);
    for (const MarkupElement& heading : headings) {
      const std::string text = textOf(heading.text);
      const bool scale =
          std::find(scaleNames.begin(), scaleNames.begin() + 16, text) != scaleNames.begin() + 16;
      EXPECT_EQ(columns.count(scale ? "A–Q4" : text), 1u) << text;
    }
    EXPECT_EQ(columns.size(), headings.size() - 16 + 1);
    EXPECT_EQ(columns.count(c.pokrac), 1u);
    // Every flag the rows carry is explained, its count as "N".
    std::set<std::string> carried;
    const std::string body = head.substr(head.find("<tbody>"));
    for (const std::string& row : splitLines(body.substr(0, body.find("</tbody>")), "</tr>")) {
      const std::vector<MarkupElement> cells = elementsOf(row, "td");
      if (cells.empty()) continue;
      for (const std::string& flag : splitLines(textOf(cells.back().text), ", ")) {
        if (!flag.empty()) carried.insert(flag);
      }
    }
    EXPECT_EQ(carried, (std::set<std::string>{c.fast, c.noJournal}));
    for (std::string flag : carried) {
      if (const std::size_t space = flag.rfind(' ');
          space != std::string::npos && std::isdigit(static_cast<unsigned char>(flag[space + 1]))) {
        flag = flag.substr(0, space) + " N";
      }
      EXPECT_EQ(flags.count(flag), 1u) << flag;
    }
    EXPECT_EQ(flags.size(), 5u);  // fast, item count, recomputed, overwritten data, no journal
    folder.remove("out/index.html");
  }
}

// With --pages the study page's rows link to the runs' pages written by the same call, by
// names relative to it; without, nothing links.
TEST(KvzReport, StudyPageLinksEachRowToThePageWrittenInTheSameCall) {
  Workspace lab1, lab2;
  for (const Workspace* lab : {&lab1, &lab2}) {
    writeStudyQuestionnaire(*lab, 36);
    makeRun(*lab, jan, studyAnswers(36));
  }
  makeRun(lab2, eva, std::string(36, '3'));
  struct LinkCase {
    std::vector<std::string> options;
    std::size_t links;
  };
  const LinkCase cases[] = {
      {{"--study"}, 0},
      {{"--study", "--pages"}, 3},
      {{"--study", "--pages", "--pseudonymize", "key"}, 3},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.options.back());
    Workspace output;
    std::vector<std::string> arguments = c.options;
    for (std::string& argument : arguments) {
      if (argument == "key") argument = output.pathOf("study.key");
    }
    arguments.insert(arguments.end(), {"-o", "out", lab1.path(), lab2.path()});
    const ToolRun run = report(output.path(), arguments);
    ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
    const std::string page = output.read("out/index.html");
    const std::string body = page.substr(page.find("<tbody>", page.find("class=\"grid runs\"")));
    std::set<std::string> targets;
    for (const std::string& row : splitLines(body.substr(0, body.find("</tbody>")), "</tr>")) {
      const std::vector<MarkupElement> links = elementsOf(row, "a");
      if (links.empty()) continue;
      ASSERT_EQ(links.size(), 1u);
      const std::string target = links[0].attributes.at("href");
      EXPECT_EQ(target.find('/'), std::string::npos) << "beside the study page: " << target;
      ASSERT_TRUE(output.exists("out/" + target)) << target;
      targets.insert(target);
      // The page linked is the row's run's: its answer file (or pseudonym) and gender.
      const std::string linked = output.read("out/" + target);
      const std::vector<MarkupElement> cells = elementsOf(row, "td");
      ASSERT_GT(cells.size(), 3u);
      EXPECT_NE(linked.find(links[0].text), std::string::npos) << target;
      const bool pseudonymous = c.options.size() > 2;
      EXPECT_NE(textOf(linked).find(textOf(cells[pseudonymous ? 2 : 3].text)), std::string::npos);
      if (!pseudonymous) {
        EXPECT_NE(textOf(linked).find(textOf(cells[2].text)), std::string::npos) << target;
      }
    }
    EXPECT_EQ(targets.size(), c.links);
    // The pages of the call and the study page, nothing else.
    EXPECT_EQ(namesIn(output.pathOf("out")).size(), c.links + 1);
  }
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
  makeUnfinishedRun(folder, eva);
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
      {"unfinished run by its journal",
       {"-o", "out", "DvoEva.j%2"},
       1,
       "",
       "DvoEva.j%2: the run is not complete"},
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
