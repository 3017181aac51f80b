// kvz-report's pages and the outside browser, run as the real program: a page carries its run
// and keeps its name people file it by, another run's page of the same name is never replaced
// (the new one takes its run's suffix), the pages' language is that of --lang whatever the
// locale, and a browser that fails is reported with what it said (its chatter left out), status
// 1 and no PDF. The browser here is a stand-in script found on PATH, as kvz-report finds one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/czech_locale.h"
#include "support/study_folder.h"
#include "support/tool_run.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

const Respondent jan{"Novák", "Jan", "1", "30", "2", "11.1.2000"};

ToolRun report(const std::string& folder, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment = {}) {
  return runTool(folder, KVZ_REPORT_BINARY, arguments, std::chrono::seconds(30), environment);
}

// The run id a page carries in its head.
std::string runIdOf(const std::string& page) {
  const std::regex meta("<meta name=\"kvz-run-id\" content=\"([0-9a-f]*)\">");
  std::smatch match;
  return std::regex_search(page, match, meta) ? match[1].str() : std::string();
}

// The names of the files in the folder.
std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Two runs of one answer-file name in two folders: the first keeps the plain name, the other
// takes its run's suffix, in every order of the calls; no call replaces a page of the other
// run, nor a file of that name that carries no run.
TEST(KvzReportPages, NeverReplaceAnotherRunsPageOfTheSameName) {
  Workspace lab1, lab2;
  for (const Workspace* lab : {&lab1, &lab2}) {
    writeStudyQuestionnaire(*lab, 36);
    makeRun(*lab, jan, studyAnswers(36));
  }
  const std::string folder1 = std::filesystem::canonical(lab1.path()).string();
  const std::string folder2 = std::filesystem::canonical(lab2.path()).string();

  ToolRun first = report(lab1.path(), {"-o", "out", "NovJan.s%1"});
  ASSERT_EQ(first.status, exitedWith(0)) << first.standardError;
  EXPECT_NE(first.standardError.find("wrote 1 page into"), std::string::npos)
      << first.standardError;
  const std::string page1 = lab1.read("out/NovJan.s-1.html");
  ASSERT_NE(page1.find(folder1), std::string::npos);
  const std::string id1 = runIdOf(page1);
  ASSERT_EQ(id1.size(), 32u) << page1.substr(0, 400);

  const ToolRun second = report(lab1.path(), {"-o", "out", lab2.pathOf("NovJan.s%1")});
  ASSERT_EQ(second.status, exitedWith(0)) << second.standardError;
  EXPECT_NE(second.standardError.find("(1 named with its run's suffix"), std::string::npos)
      << second.standardError;
  EXPECT_EQ(lab1.read("out/NovJan.s-1.html"), page1);
  std::vector<std::string> names = filesIn(lab1.pathOf("out"));
  ASSERT_EQ(names.size(), 2u);
  const std::string suffixed = names[0] == "NovJan.s-1.html" ? names[1] : names[0];
  const std::string page2 = lab1.read("out/" + suffixed);
  const std::string id2 = runIdOf(page2);
  EXPECT_NE(id2, id1);
  EXPECT_EQ(suffixed, "NovJan.s-1." + id2.substr(0, 8) + ".html");
  EXPECT_NE(page2.find(folder2), std::string::npos);

  // Both again, the other folder first: each run's page stays where it is.
  const ToolRun both =
      report(lab1.path(), {"-o", "out", lab2.pathOf("NovJan.s%1"), lab1.pathOf("NovJan.s%1")});
  ASSERT_EQ(both.status, exitedWith(0)) << both.standardError;
  EXPECT_EQ(filesIn(lab1.pathOf("out")), names);
  EXPECT_NE(lab1.read("out/NovJan.s-1.html").find(folder1), std::string::npos);
  EXPECT_NE(lab1.read("out/" + suffixed).find(folder2), std::string::npos);

  // A file of the plain name that carries no run is no page to replace.
  std::filesystem::create_directory(lab1.pathOf("kept"));
  lab1.write("kept/NovJan.s-1.html", "notes of my own\n");
  const ToolRun beside = report(lab1.path(), {"-o", "kept", "NovJan.s%1"});
  ASSERT_EQ(beside.status, exitedWith(0)) << beside.standardError;
  EXPECT_EQ(lab1.read("kept/NovJan.s-1.html"), "notes of my own\n");
  EXPECT_TRUE(lab1.exists("kept/NovJan.s-1." + id1.substr(0, 8) + ".html"));
}

// The page's words are those of --lang (Czech without it), whatever the locale's language.
TEST(KvzReportPages, WritesThePageInTheLanguageOfLangNotOfTheLocale) {
  if (const std::optional<std::string> why = czechLocaleMissing()) GTEST_SKIP() << *why;
  Workspace lab;
  writeStudyQuestionnaire(lab, 36);
  makeRun(lab, jan, studyAnswers(36));
  struct Case {
    std::vector<std::string> language, environment;
    std::string heading;
  };
  const Case cases[] = {
      {{}, inEnglish(), "Profil primárních škál"},
      {{"--lang", "en"}, inCzech(), "Profile of the primary scales"},
      {{"--lang", "cs"}, inEnglish(), "Profil primárních škál"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    std::vector<std::string> arguments = c.language;
    arguments.insert(arguments.end(), {"-o", "out", "NovJan.s%1"});
    const ToolRun run = report(lab.path(), arguments, c.environment);
    ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
    EXPECT_NE(lab.read("out/NovJan.s-1.html").find(c.heading), std::string::npos);
  }
}

// A stand-in browser that ends without printing: the message names it, gives its exit status
// and its last messages without the chatter, says that no PDF was written (and for the study
// its rows); status 1, and no PDF nor temporary file is left.
TEST(KvzReportPages, SaysWhatAFailingBrowserDidAndLeavesNoPdf) {
  Workspace lab;
  writeStudyQuestionnaire(lab, 36);
  makeRun(lab, jan, studyAnswers(36));
  struct Case {
    std::string exit;
    std::vector<std::string> arguments;
    std::string pdf, status, more;
  };
  const Case cases[] = {
      {"exit 0", {"NovJan.s%1"}, "NovJan.s-1.pdf", "(exit status 0)", ""},
      {"exit 7", {"NovJan.s%1"}, "NovJan.s-1.pdf", "(exit status 7)", ""},
      {"exit 0", {"--study", "."}, "index.pdf", "(exit status 0)", "the page holds 1 table row"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exit + " " + c.pdf);
    Workspace bin;
    bin.write("chromium",
              "#!/bin/sh\n"
              "echo '[1:2:1226/003158.620622:ERROR:crashpad_client.cc(1)] no handler' >&2\n"
              "echo '[1:2:1226/003158.620622:ERROR:dbus/bus.cc:405] Failed to connect to the "
              "bus' >&2\n"
              "echo 'cannot open display of the printer' >&2\n"
              "echo '[1:2:ERROR:gpu_init.cc(1)] GPU chatter' >&2\n" +
                  c.exit + "\n");
    std::filesystem::permissions(bin.pathOf("chromium"), std::filesystem::perms::owner_all);
    std::vector<std::string> arguments = {"--pdf", "-o", "out"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const char* path = std::getenv("PATH");
    const ToolRun run =
        report(lab.path(), arguments, {"PATH=" + bin.path() + ":" + (path ? path : "/usr/bin")});
    EXPECT_EQ(run.status, exitedWith(1)) << run.standardError;
    const std::string& said = run.standardError;
    EXPECT_NE(said.find(lab.pathOf("out/" + c.pdf) + ": " + bin.pathOf("chromium")),
              std::string::npos)
        << said;
    for (const std::string& part : {c.status, std::string("no PDF was written"),
                                    std::string("cannot open display"), c.more}) {
      EXPECT_NE(said.find(part), std::string::npos) << part << " in " << said;
    }
    for (const std::string& chatter : {"crashpad", "dbus", "GPU"}) {
      EXPECT_EQ(said.find(chatter), std::string::npos) << chatter << " in " << said;
    }
    for (const std::string& name : filesIn(lab.pathOf("out"))) {
      EXPECT_EQ(name.find(".pdf"), std::string::npos) << name;
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
    std::filesystem::remove_all(lab.pathOf("out"));
  }
}

}  // namespace
}  // namespace kvztest
