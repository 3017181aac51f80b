// kvz-report's profile sheet, run as the real program on runs of the real kvz: the scales'
// names and end words from the folder's skaly.txt or from --scales, each where its scale's row
// is, with the faults of the file as warnings; the examiner and the date of printing by the
// (faked) clock in the head.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/markup.h"
#include "support/program_run.h"
#include "support/questionnaire.h"
#include "support/study_folder.h"
#include "support/texts.h"
#include "support/tool_run.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

const std::vector<std::string>& labels = scaleLabels;

const Respondent jan{"Novák", "Jan", "1", "30", "2", "11.1.2000"};

// A scales file naming every scale "WORD LABEL", with end words on the primary scales, and
// `extra` lines after them.
std::string scalesFile(const std::string& word, const std::string& extra = "") {
  std::string file = "# názvy\n";
  for (std::size_t i = 0; i < labels.size(); ++i) {
    file += labels[i] + "\t" + word + " " + labels[i];
    if (i < 16) file += "\tmálo " + labels[i] + "\thodně " + labels[i];
    file += "\n";
  }
  return file + extra;
}

// The text of the page's elements of a class in the profile, by their scale.
std::map<std::string, std::string> rowTexts(const std::string& page, const std::string& cssClass) {
  std::map<std::string, std::string> texts;
  for (const MarkupElement& element : elementsOf(svgOf(page, "profile"), "text", cssClass)) {
    std::string& text = texts[element.attributes.at("data-scale")];
    text += (text.empty() ? "" : " ") + element.text;
  }
  return texts;
}

// The only page of a folder of pages.
std::string onlyPage(const Workspace& folder, const std::string& pages) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder.pathOf(pages))) {
    if (entry.path().extension() == ".html") found.push_back(entry.path().string());
  }
  EXPECT_EQ(found.size(), 1u);
  return found.empty() ? ""
                       : folder.read(std::filesystem::relative(found[0], folder.path()).string());
}

TEST(KvzReportSheet, TakesTheScaleNamesFromTheFolderOrTheGivenFile) {
  struct NamesCase {
    std::string what;
    std::string folderFile;  // skaly.txt of the runs' folder, "" for none
    std::vector<std::string> options;
    std::string word;     // the names' first word on the page, "" for letters alone
    std::string warning;  // a line of standard error
  };
  const NamesCase cases[] = {
      {"no scales file: the letters alone", "", {}, "", ""},
      {"the folder's skaly.txt", scalesFile("vlastní"), {}, "vlastní", ""},
      {"--scales over the folder's file",
       scalesFile("vlastní"),
       {"--scales", "dané.txt"},
       "dané",
       ""},
      {"under pseudonyms, the run's own folder's file",
       scalesFile("vlastní"),
       {"--pseudonymize", "klíč.key", "--station", "s1"},
       "vlastní",
       ""},
      {"a fault of the file is a warning with its place",
       scalesFile("vlastní", "Q5\tnavíc\n"),
       {},
       "vlastní",
       "/skaly.txt:30:1: warning: unknown scale label \"Q5\""},
  };
  for (const NamesCase& c : cases) {
    SCOPED_TRACE(c.what);
    Workspace folder;
    writeStudyQuestionnaire(folder, 56);
    makeRun(folder, jan, studyAnswers(56));
    if (!c.folderFile.empty()) folder.write("skaly.txt", c.folderFile);
    Workspace output;
    output.write("dané.txt", scalesFile("dané"));
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"-o", "pages", folder.path()});
    const ToolRun run = runTool(output.path(), KVZ_REPORT_BINARY, arguments);
    ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
    if (c.warning.empty()) {
      EXPECT_EQ(run.standardError.find("warning"), std::string::npos) << run.standardError;
    } else {
      EXPECT_NE(run.standardError.find(c.warning), std::string::npos) << run.standardError;
    }

    const std::string page = onlyPage(output, "pages");
    const std::map<std::string, std::string> names = rowTexts(page, "name");
    const std::map<std::string, std::string> lowEnds = rowTexts(page, "low-end");
    const std::map<std::string, std::string> highEnds = rowTexts(page, "high-end");
    for (std::size_t i = 0; i < 16; ++i) {
      const std::string& label = labels[i];
      SCOPED_TRACE(label);
      EXPECT_EQ(names.count(label) ? names.at(label) : "",
                c.word.empty() ? "" : c.word + " " + label);
      EXPECT_EQ(lowEnds.count(label) ? lowEnds.at(label) : "",
                c.word.empty() ? "" : "málo " + label);
      EXPECT_EQ(highEnds.count(label) ? highEnds.at(label) : "",
                c.word.empty() ? "" : "hodně " + label);
    }
    // The further scales by name in their table, or as a grid of letters.
    const std::string text = textOf(page);
    for (std::size_t i = 16; i < labels.size(); ++i) {
      const std::string named = labels[i] + c.word + " " + labels[i];
      EXPECT_EQ(text.find(named) != std::string::npos, !c.word.empty()) << named;
    }

    // The study page names the scales from the same file.
    arguments.insert(arguments.begin(), "--study");
    arguments[arguments.size() - 2] = "study";
    const ToolRun study = runTool(output.path(), KVZ_REPORT_BINARY, arguments);
    ASSERT_EQ(study.status, exitedWith(0)) << study.standardError;
    const std::string overview = output.read("study/index.html");
    for (const std::string& label : {labels[0], labels[15]}) {
      const std::string named = (c.word.empty() ? "vlastní" : c.word) + " " + label;
      EXPECT_EQ(overview.find(named) != std::string::npos, !c.word.empty()) << named;
    }
  }
}

// A --scales file that cannot be read is an input not read: status 1 and no page.
TEST(KvzReportSheet, AScalesFileThatCannotBeReadWritesNothing) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, jan, studyAnswers(36));
  std::filesystem::create_directory(folder.pathOf("složka"));
  for (const std::string given : {"chybí.txt", "složka"}) {
    SCOPED_TRACE(given);
    const ToolRun run =
        runTool(folder.path(), KVZ_REPORT_BINARY, {"--scales", given, "-o", "out", "."});
    EXPECT_EQ(run.status, exitedWith(1));
    EXPECT_EQ(run.standardError.rfind("kvz-report: " + given + ": ", 0), 0u) << run.standardError;
    EXPECT_FALSE(folder.exists("out/NovJan.s-1.html"));
  }
}

// The head: the date of printing by the clock, in the page's language, and the examiner as
// given (as text, never markup) or a line to fill in.
TEST(KvzReportSheet, TheHeadHasTheDateOfPrintingAndTheExaminer) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, jan, studyAnswers(36));
  struct HeadCase {
    std::vector<std::string> options;
    std::string printed, examiner;  // as the page's text shows them
  };
  const HeadCase cases[] = {
      {{}, "Datum tisku2. března 2027", "Examinátor"},
      {{"--examiner", "Mgr. Jana <Veselá>"},
       "Datum tisku2. března 2027",
       "ExaminátorMgr. Jana <Veselá>"},
      {{"--lang", "en", "--examiner=Dr. Lee"}, "Date of printing2 March 2027", "ExaminerDr. Lee"},
  };
  for (const HeadCase& c : cases) {
    SCOPED_TRACE(c.examiner);
    RunOptions options = withoutTerminal("", Input::devNull);
    options.program = KVZ_REPORT_BINARY;
    options.arguments = c.options;
    options.arguments.insert(options.arguments.end(), {"-o", "out", "NovJan.s%1"});
    options.fakeClock = "2027-03-02 10:00:00";
    ProgramRun run(folder, options);
    ASSERT_EQ(run.wait(), exitedWith(0)) << run.errorOutput();
    const std::string page = folder.read("out/NovJan.s-1.html");
    std::string text = textOf(page);
    std::erase(text, '\n');
    EXPECT_NE(text.find(c.printed), std::string::npos) << text;
    EXPECT_NE(text.find(c.examiner), std::string::npos) << c.examiner;
    const bool blank = page.find("<span class=\"blank\"></span>") != std::string::npos;
    EXPECT_EQ(blank, c.options.empty() ? true : false);
    EXPECT_EQ(page.find("<Veselá>"), std::string::npos);
  }
}

}  // namespace
}  // namespace kvztest
