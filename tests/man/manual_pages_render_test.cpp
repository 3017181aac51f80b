// The manual pages of man/ rendered as man-db renders them, and as lintian checks them: not
// one warning. Skipped where man is missing (.ci/run installs man-db).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/tool_run.h"

namespace kvztest {
namespace {

namespace fs = std::filesystem;

TEST(ManualPages, EachRendersWithoutAWarning) {
  const std::string man = programOnPath("man");
  if (man.empty()) GTEST_SKIP() << "man is not installed";
  std::vector<fs::path> pages;
  for (const fs::directory_entry& entry : fs::directory_iterator(KVZ_SOURCE_DIR "/man")) {
    pages.push_back(entry.path());
  }
  std::sort(pages.begin(), pages.end());
  ASSERT_FALSE(pages.empty());
  for (const fs::path& page : pages) {
    // As lintian runs it: every warning of groff on.
    const ToolRun run = runTool(
        KVZ_SOURCE_DIR, man, {"--warnings=w", "-E", "UTF-8", "-l", "-Tutf8", "-Z", page.string()});
    EXPECT_EQ(run.status, exitedWith(0)) << page;
    EXPECT_EQ(run.standardError, "") << page;
    EXPECT_NE(run.standardOutput, "") << page;
  }
}

}  // namespace
}  // namespace kvztest
