// The manual pages of man/: their references hold together, kvz(1) leads to every other
// page, a page with a table asks man for its preprocessor, and each tool's page lists the
// options its --help lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/tool_run.h"

namespace kvztest {
namespace {

namespace fs = std::filesystem;

// The pages of man/ by the name a reference gives them: "kvz.cfg(5)" for man/kvz.cfg.5.
std::vector<fs::path> pages() {
  std::vector<fs::path> found;
  for (const fs::directory_entry& entry : fs::directory_iterator(KVZ_SOURCE_DIR "/man")) {
    found.push_back(entry.path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::string referenceTo(const fs::path& page) {
  return page.stem().string() + "(" + page.extension().string().substr(1) + ")";
}

std::string contentOf(const fs::path& page) {
  std::ifstream file(page);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The references of a page, "name(section)", from its .BR and .IR lines.
std::set<std::string> referencesIn(const std::string& page) {
  static const std::regex reference(R"(^\.[BI]R \\?%?([A-Za-z0-9.\\-]+) \(([1-8])\))");
  std::set<std::string> found;
  std::istringstream lines(page);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (!std::regex_search(line, match, reference)) continue;
    std::string name = match[1];
    for (std::size_t at = name.find("\\-"); at != std::string::npos; at = name.find("\\-")) {
      name.erase(at, 1);
    }
    found.insert(name + "(" + match[2].str() + ")");
  }
  return found;
}

TEST(ManualPages, PagesWithTablesAskForTheTablePreprocessor) {
  for (const fs::path& page : pages()) {
    const std::string text = contentOf(page);
    if (text.find("\n.TS\n") == std::string::npos) continue;
    EXPECT_TRUE(text.starts_with("'\\\" t\n")) << page << " has a table but no '\\\" t line";
  }
}

TEST(ManualPages, KvzNamesEveryOtherPageUnderSeeAlso) {
  const std::string kvz = contentOf(KVZ_SOURCE_DIR "/man/kvz.1");
  const std::string seeAlso = kvz.substr(kvz.find(".SH SEE ALSO"));
  const std::set<std::string> named = referencesIn(seeAlso);
  for (const fs::path& page : pages()) {
    if (page.filename() == "kvz.1") continue;
    EXPECT_TRUE(named.contains(referenceTo(page))) << referenceTo(page);
  }
}

TEST(ManualPages, ReferencesToKvzPagesNameExistingPages) {
  std::set<std::string> existing;
  for (const fs::path& page : pages()) existing.insert(referenceTo(page));
  for (const fs::path& page : pages()) {
    for (const std::string& reference : referencesIn(contentOf(page))) {
      if (!reference.starts_with("kvz")) continue;
      EXPECT_TRUE(existing.contains(reference)) << page << " refers to " << reference;
    }
  }
}

// An option with its argument, as the characters that are neither blanks, commas nor quotes:
// the help's "--lang cs|en" and the page's .BR \-\-lang " " \fIcs\fR | \fIen\fR give "--langcs|en".
std::string optionKey(std::string text) {
  for (const std::string escape : {"\\fI", "\\fR", "\\fB"}) {
    for (std::size_t at = text.find(escape); at != std::string::npos; at = text.find(escape)) {
      text.erase(at, escape.size());
    }
  }
  std::string key;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '-') continue;  // "\-" is "-"
    if (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '-' || text[i] == '|') {
      key += text[i];
    }
  }
  return key;
}

// The options a tool's --help lists after its usage: the start of each line that begins with
// "-", up to the gap before its text.
std::set<std::string> optionsInHelp(const std::string& help) {
  std::set<std::string> options;
  std::istringstream lines(help.substr(help.find("\n\n") + 2));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos || line[start] != '-') continue;
    options.insert(optionKey(line.substr(start, line.find("  ", start) - start)));
  }
  return options;
}

// The options of a page's OPTIONS section: the tag line after each .TP.
std::set<std::string> optionsInPage(const std::string& page) {
  std::set<std::string> options;
  std::istringstream lines(page.substr(page.find("\n.SH OPTIONS\n") + 1));
  std::string line;
  std::getline(lines, line);
  for (; std::getline(lines, line) && !line.starts_with(".SH ");) {
    if (line != ".TP" || !std::getline(lines, line)) continue;
    options.insert(optionKey(line.substr(line.find(' ') + 1)));
  }
  return options;
}

TEST(ManualPages, EachToolsPageListsTheOptionsOfItsHelp) {
  const std::string tools[][2] = {{"kvz-check", KVZ_CHECK_BINARY},
                                  {"kvz-recode", KVZ_RECODE_BINARY},
                                  {"kvz-export", KVZ_EXPORT_BINARY},
                                  {"kvz-report", KVZ_REPORT_BINARY},
                                  {"kvz-build-norms", KVZ_BUILD_NORMS_BINARY}};
  for (const auto& [name, binary] : tools) {
    SCOPED_TRACE(name);
    const ToolRun help = runTool(KVZ_SOURCE_DIR, binary, {"--help"});
    ASSERT_EQ(help.status, exitedWith(0));
    const std::set<std::string> listed = optionsInHelp(help.standardOutput);
    EXPECT_TRUE(listed.contains("--help")) << help.standardOutput;
    EXPECT_EQ(optionsInPage(contentOf(KVZ_SOURCE_DIR "/man/" + name + ".1")), listed);
  }
}

TEST(ManualPages, KvzRecodePointsToKvzCheck) {
  const std::set<std::string> named = referencesIn(contentOf(KVZ_SOURCE_DIR "/man/kvz-recode.1"));
  EXPECT_TRUE(named.contains("kvz-check(1)"));
}

}  // namespace
}  // namespace kvztest
