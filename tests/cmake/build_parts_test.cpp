// What a build leaves out when a library is missing: the source is configured and built in a
// folder of the test's own with libraries hidden (pkg-config looks only into a folder holding
// the .pc files the case lets it see; ReadStat, which has no .pc file, is hidden by CMake's
// switch for its find module), and the messages and programs are checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/tool_run.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

namespace fs = std::filesystem;

// The .pc files of these pkg-config modules in the workspace's folder pkgconfig/.
void showOnly(const Workspace& workspace, const std::vector<std::string>& modules) {
  workspace.makeDirectory("pkgconfig");
  for (const std::string& module : modules) {
    const ToolRun where = runTool(".", "/usr/bin/pkg-config", {"--variable=pcfiledir", module});
    ASSERT_EQ(where.status, exitedWith(0)) << module << " has no .pc file";
    std::string directory = where.standardOutput;
    while (!directory.empty() && directory.back() == '\n') directory.pop_back();
    fs::copy_file(fs::path(directory) / (module + ".pc"),
                  fs::path(workspace.pathOf("pkgconfig")) / (module + ".pc"));
  }
}

// Runs a command with pkg-config looking only into the workspace's folder pkgconfig/.
ToolRun runHidden(const Workspace& workspace, const std::string& program,
                  const std::vector<std::string>& arguments) {
  return runTool(workspace.path(), program, arguments, std::chrono::minutes(5),
                 {"PKG_CONFIG_LIBDIR=" + workspace.pathOf("pkgconfig")});
}

// Configures the source into the workspace's folder `build` with pkg-config's view
// restricted, ReadStat hidden and `more` settings.
ToolRun configure(const Workspace& workspace, const std::string& build,
                  const std::vector<std::string>& more = {}) {
  std::vector<std::string> arguments = {"-S",
                                        KVZ_SOURCE_DIR,
                                        "-B",
                                        workspace.pathOf(build),
                                        "-G",
                                        "Ninja",
                                        "-DKVZ_TESTS=OFF",
                                        "-DCMAKE_DISABLE_FIND_PACKAGE_ReadStat=ON"};
  arguments.insert(arguments.end(), more.begin(), more.end());
  return runHidden(workspace, programOnPath("cmake"), arguments);
}

ToolRun build(const Workspace& workspace, const std::vector<std::string>& targets) {
  std::vector<std::string> arguments = {"--build", workspace.pathOf("build"), "--target"};
  arguments.insert(arguments.end(), targets.begin(), targets.end());
  return runHidden(workspace, programOnPath("cmake"), arguments);
}

TEST(BuildParts, OnlyNettleBuildsKvzAndItsCheckingToolsAndNamesWhatIsLeftOut) {
  Workspace workspace;
  showOnly(workspace, {"nettle"});
  const ToolRun configured = configure(workspace, "build", {"-DCMAKE_BUILD_TYPE=Release"});
  ASSERT_EQ(configured.status, exitedWith(0)) << configured.standardError;
  for (const char* message : {
           "kvz-export, kvz-report: libsodium-dev not found: they are not built",
           "kvz-export: libsqlite3-dev not found: kvz-export is not built",
           "kvz-export: libpq-dev not found: --postgresql is not built",
           "kvz-export: libreadstat-dev not found: --sav and --dta are not built",
           "kvz-export: libminizip-dev not found: --xlsx is not built",
       }) {
    EXPECT_NE(configured.standardError.find(message), std::string::npos)
        << message << " in:\n"
        << configured.standardError;
  }
  const ToolRun built = build(workspace, {"kvz", "kvz-check", "kvz-recode"});
  ASSERT_EQ(built.status, exitedWith(0)) << built.standardOutput << built.standardError;
  const ToolRun version = runTool(workspace.path(), workspace.pathOf("build/kvz"), {"--version"});
  EXPECT_EQ(version.status, exitedWith(0));

  // Asked to build everything, the same machine stops at the first missing library.
  const ToolRun required = configure(workspace, "all", {"-DKVZ_REQUIRE_ALL=ON"});
  EXPECT_NE(required.status, exitedWith(0));
  EXPECT_NE(required.standardError.find("libsodium-dev not found"), std::string::npos)
      << required.standardError;
}

TEST(BuildParts, KvzExportWithoutLibpqReadStatAndMinizipRefusesTheirOutputsInOneLine) {
  Workspace workspace;
  showOnly(workspace, {"nettle", "libsodium", "sqlite3"});
  const ToolRun configured = configure(workspace, "build", {"-DCMAKE_BUILD_TYPE=Release"});
  ASSERT_EQ(configured.status, exitedWith(0)) << configured.standardError;
  const ToolRun built = build(workspace, {"kvz-export"});
  ASSERT_EQ(built.status, exitedWith(0)) << built.standardOutput << built.standardError;

  workspace.makeDirectory("study");
  // A station's folder with no run yet: its kvz.cfg alone.
  workspace.write("study/kvz.cfg", "36\r\n0\r\nitems\r\ninstr\r\nnorms\r\n");
  const std::string program = workspace.pathOf("build/src/tools/kvz-export/kvz-export");
  struct Refusal {
    std::string option, line;
  };
  for (const Refusal& refusal : std::vector<Refusal>{
           {"--postgresql",
            "kvz-export: --postgresql: built without libpq: install libpq-dev and build again\n"},
           {"--sav",
            "kvz-export: --sav: built without ReadStat: install libreadstat-dev and "
            "build again\n"},
           {"--dta",
            "kvz-export: --dta: built without ReadStat: install libreadstat-dev and "
            "build again\n"},
           {"--xlsx",
            "kvz-export: --xlsx: built without minizip: install libminizip-dev and "
            "build again\n"},
       }) {
    const ToolRun run = runTool(workspace.path(), program, {refusal.option, "out.file", "study"});
    EXPECT_EQ(run.status, exitedWith(2)) << refusal.option;
    EXPECT_EQ(run.standardError, refusal.line);
    EXPECT_FALSE(workspace.exists("out.file"));
  }
  const ToolRun csv = runTool(workspace.path(), program, {"--csv", "tables", "study"});
  EXPECT_EQ(csv.status, exitedWith(0)) << csv.standardError;
  EXPECT_TRUE(workspace.exists("tables/runs.csv"));
}

TEST(BuildParts, RunDemoShowsCMakesMessageNamingALibraryHiddenFromPkgConfig) {
  Workspace workspace;
  // A copy of the source, since the demo builds inside its tree.
  fs::create_directories(workspace.pathOf("source"));
  for (const fs::directory_entry& entry : fs::directory_iterator(KVZ_SOURCE_DIR)) {
    const std::string name = entry.path().filename().string();
    if (name == "build" || name == "run" || name == ".git") continue;
    fs::copy(entry.path(), fs::path(workspace.path()) / "source" / name,
             fs::copy_options::recursive);
  }
  workspace.makeDirectory("pkgconfig");
  const ToolRun run = runHidden(workspace, workspace.pathOf("source/scripts/run-demo"), {});
  EXPECT_EQ(run.status, exitedWith(1));
  EXPECT_NE(run.standardError.find("install Debian's nettle-dev"), std::string::npos)
      << run.standardError;
  EXPECT_FALSE(fs::exists(workspace.pathOf("source/run")));
}

}  // namespace
}  // namespace kvztest
