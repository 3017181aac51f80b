// kvz-report --pdf over many pages in a real headless Chromium, started through a wrapper on
// PATH that counts its starts: many clients' PDFs from one start, each with its own respondent
// and stamped with its run; the study printed in parts of a few rows (KVZ_REPORT_PRINT_ROWS)
// joined into one PDF of the right pages and rows; and a call without --pdf that leaves no PDF
// older than its page (the PDF of the same run printed again, or kept and said so where
// Chromium is missing). Chromium and poppler-utils are installed by .ci/run; where they are
// missing the tests are skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/browser.h"
#include "support/study_folder.h"
#include "support/tool_run.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

// Surnames of distinct first letters, so that their answer files have names of their own.
const std::vector<std::string> surnames = {"Adámek",  "Beneš",   "Cibulka", "Doležal", "Eliáš",
                                           "Fiala",   "Gregor",  "Holub",   "Ivanov",  "Jelínek",
                                           "Kučera",  "Lukáš",   "Marek",   "Němec",   "Orság",
                                           "Pokorný", "Růžička", "Svoboda", "Tichý",   "Urban"};

struct Browser {
  Workspace bin;
  std::string path;  // PATH with the wrapper first
  // How many times the browser was started.
  int starts() const {
    if (!bin.exists("starts")) return 0;
    const std::string log = bin.read("starts");
    return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
  }
};

// A `chromium` that notes each start, then is the real one.
void wrapBrowser(Browser& browser) {
  const std::string real = programOnPath("chromium");
  browser.bin.write("chromium", "#!/bin/sh\necho start >>'" + browser.bin.pathOf("starts") +
                                    "'\nexec '" + real + "' \"$@\"\n");
  std::filesystem::permissions(browser.bin.pathOf("chromium"), std::filesystem::perms::owner_all);
  const char* path = std::getenv("PATH");
  browser.path = "PATH=" + browser.bin.path() + ":" + (path != nullptr ? path : "/usr/bin");
}

ToolRun report(const std::string& folder, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment) {
  return runTool(folder, KVZ_REPORT_BINARY, arguments, std::chrono::seconds(120), environment);
}

std::string runIdOf(const std::string& page) {
  const std::regex meta("<meta name=\"kvz-run-id\" content=\"([0-9a-f]*)\">");
  std::smatch match;
  return std::regex_search(page, match, meta) ? match[1].str() : std::string();
}

// Twenty clients in one call: the browser starts once, each PDF is one page with its own
// respondent's name and no other's, stamped with the run its page carries.
TEST(KvzReportPrinting, PrintsManyClientsInOneBrowserStart) {
  SKIP_WITHOUT_BROWSER_AND_PDF_TOOLS();
  Browser browser;
  wrapBrowser(browser);
  Workspace lab;
  writeStudyQuestionnaire(lab, 36);
  for (const std::string& surname : surnames) {
    makeRun(lab, {surname, "Jan", "1", "30", "2", "1.1.2000"}, studyAnswers(36));
  }
  const ToolRun run = report(lab.path(), {"--pdf", "-o", "out", "."}, {browser.path});
  ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
  EXPECT_EQ(browser.starts(), 1);
  EXPECT_NE(run.standardError.find("wrote 20 pages and 20 PDFs into"), std::string::npos)
      << run.standardError;
  int pdfs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(lab.pathOf("out"))) {
    if (entry.path().extension() != ".pdf") continue;
    ++pdfs;
    SCOPED_TRACE(entry.path().filename().string());
    const std::string pdf = entry.path().string();
    EXPECT_EQ(pdfPageCount(pdf), 1);
    const std::string text = pdfText(pdf);
    int names = 0;
    for (const std::string& surname : surnames) {
      if (text.find(surname + " Jan") != std::string::npos) ++names;
    }
    EXPECT_EQ(names, 1) << text;
    std::filesystem::path html = entry.path();
    const std::string id =
        runIdOf(lab.read("out/" + html.replace_extension(".html").filename().string()));
    ASSERT_EQ(id.size(), 32u);
    EXPECT_NE(lab.read("out/" + entry.path().filename().string()).find("/KvzRunId (" + id + ")"),
              std::string::npos);
  }
  EXPECT_EQ(pdfs, 20);
}

// A study of more rows than a part holds: one PDF of the first part's pages and one page for
// each further part, every run's row once and in the page's order, from one browser start.
TEST(KvzReportPrinting, PrintsTheStudyInPartsJoinedIntoOnePdf) {
  SKIP_WITHOUT_BROWSER_AND_PDF_TOOLS();
  Workspace lab, firstPart;
  writeStudyQuestionnaire(lab, 36);
  writeStudyQuestionnaire(firstPart, 36);
  for (std::size_t i = 0; i < 8; ++i) {
    const Respondent respondent{surnames[i], "Jan",     i % 2 ? "1" : "2", std::to_string(20 + i),
                                "2",         "1.1.2000"};
    makeRun(lab, respondent, studyAnswers(36));
    if (i < 3) makeRun(firstPart, respondent, studyAnswers(36));
  }
  Browser browser;
  wrapBrowser(browser);
  const std::vector<std::string> environment = {browser.path, "KVZ_REPORT_PRINT_ROWS=3"};
  const ToolRun alone =
      report(firstPart.path(), {"--study", "--pdf", "-o", "out", "."}, environment);
  ASSERT_EQ(alone.status, exitedWith(0)) << alone.standardError;
  const int firstPages = pdfPageCount(firstPart.pathOf("out/index.pdf"));
  const ToolRun run = report(lab.path(), {"--study", "--pdf", "-o", "out", "."}, environment);
  ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
  EXPECT_EQ(browser.starts(), 2);  // one for each call

  // Three parts: three rows, three, two; each further part on a page of its own.
  const std::string pdf = lab.pathOf("out/index.pdf");
  EXPECT_EQ(pdfPageCount(pdf), firstPages + 2);
  const std::string text = pdfText(pdf);
  EXPECT_NE(text.find("Přehled studie"), std::string::npos);
  const std::string page = lab.read("out/index.html");
  std::vector<std::string> order;  // the answer files as the page's table has them
  const std::regex row("<td class=\"text\">([^<]*\\.s%[0-9]+)</td>");
  for (auto match = std::sregex_iterator(page.begin(), page.end(), row);
       match != std::sregex_iterator(); ++match) {
    order.push_back((*match)[1].str());
  }
  ASSERT_EQ(order.size(), 8u);
  std::size_t at = 0;
  for (const std::string& answerFile : order) {
    SCOPED_TRACE(answerFile);
    const std::size_t found = text.find(answerFile, at);
    ASSERT_NE(found, std::string::npos) << text;
    EXPECT_EQ(text.find(answerFile, found + 1), std::string::npos);
    at = found;
  }
  // The last row stands on the last page.
  const std::size_t lastPage = text.rfind('\f', text.size() - 2);
  EXPECT_NE(text.find(order.back(), lastPage == std::string::npos ? 0 : lastPage),
            std::string::npos);
}

// A second call without --pdf prints the PDF of the same run again, so that it is not older
// than its new page; without Chromium it keeps the PDF and says so.
TEST(KvzReportPrinting, LeavesNoPdfOlderThanItsPage) {
  SKIP_WITHOUT_BROWSER_AND_PDF_TOOLS();
  Browser browser;
  wrapBrowser(browser);
  Workspace lab;
  writeStudyQuestionnaire(lab, 36);
  makeRun(lab, {"Novák", "Jan", "1", "30", "2", "1.1.2000"}, studyAnswers(36));
  const ToolRun first = report(lab.path(), {"--pdf", "-o", "out", "NovJan.s%1"}, {browser.path});
  ASSERT_EQ(first.status, exitedWith(0)) << first.standardError;
  const ToolRun second = report(lab.path(), {"-o", "out", "NovJan.s%1"}, {browser.path});
  ASSERT_EQ(second.status, exitedWith(0)) << second.standardError;
  EXPECT_NE(second.standardError.find("wrote 1 page and 1 PDF"), std::string::npos)
      << second.standardError;
  EXPECT_EQ(browser.starts(), 2);
  EXPECT_GE(std::filesystem::last_write_time(lab.pathOf("out/NovJan.s-1.pdf")),
            std::filesystem::last_write_time(lab.pathOf("out/NovJan.s-1.html")));
  EXPECT_NE(pdfText(lab.pathOf("out/NovJan.s-1.pdf")).find("Novák Jan"), std::string::npos);

  const std::string printed = lab.read("out/NovJan.s-1.pdf");
  const ToolRun without = report(lab.path(), {"-o", "out", "NovJan.s%1"}, {"PATH=/nonexistent"});
  ASSERT_EQ(without.status, exitedWith(0)) << without.standardError;
  EXPECT_NE(without.standardError.find(lab.pathOf("out/NovJan.s-1.pdf") +
                                       ": an older PDF stays beside its new page"),
            std::string::npos)
      << without.standardError;
  EXPECT_EQ(lab.read("out/NovJan.s-1.pdf"), printed);
}

}  // namespace
}  // namespace kvztest
