// The manual pages of man/: their references hold together, kvz(1) leads to every other
// page, and a page with a table asks man for its preprocessor.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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

TEST(ManualPages, KvzRecodePointsToKvzCheck) {
  const std::set<std::string> named = referencesIn(contentOf(KVZ_SOURCE_DIR "/man/kvz-recode.1"));
  EXPECT_TRUE(named.contains("kvz-check(1)"));
}

}  // namespace
}  // namespace kvztest
