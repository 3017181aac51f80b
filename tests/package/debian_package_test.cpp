// The Debian package that cpack makes of this build: lintian's verdict on it, and its
// unpacked programs run on its unpacked demo. Each test makes the package afresh in its own
// folder. Skipped where a Debian tool they need is missing (.ci/run installs them).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/czech_locale.h"
#include "support/program_run.h"
#include "support/questionnaire.h"
#include "support/screens.h"
#include "support/tool_run.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

namespace fs = std::filesystem;

// The first of `programs` that is not on PATH, or "".
std::string firstMissing(const std::vector<std::string>& programs) {
  for (const std::string& program : programs) {
    if (programOnPath(program).empty()) return program;
  }
  return {};
}

// Runs a program found on PATH; one that fails fails the test.
ToolRun runOrFail(const std::string& folder, const std::string& program,
                  const std::vector<std::string>& arguments) {
  ToolRun run = runTool(folder, programOnPath(program), arguments, std::chrono::seconds(120));
  EXPECT_EQ(run.status, exitedWith(0)) << program << "\n"
                                       << run.standardOutput << run.standardError;
  return run;
}

// Makes the package of this build in `folder` with cpack and gives the .deb's path ("" after
// a failure, which fails the test).
std::string makePackage(const Workspace& folder) {
  const ToolRun run = runTool(folder.path(), KVZ_CPACK_COMMAND,
                              {"--config", KVZ_BUILD_DIR "/CPackConfig.cmake", "-B", folder.path()},
                              std::chrono::seconds(120));
  EXPECT_EQ(run.status, exitedWith(0)) << run.standardOutput << run.standardError;
  for (const std::string& name : folder.files()) {
    if (name.ends_with(".deb")) return folder.pathOf(name);
  }
  ADD_FAILURE() << "cpack made no .deb:\n" << run.standardOutput << run.standardError;
  return {};
}

// The lines of a text.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

TEST(DebianPackage, LintianFindsNoErrorAndNoWarningBeyondTheAcceptedOnes) {
  if (const std::string missing = firstMissing({"lintian", "dpkg-deb", "dpkg-shlibdeps"});
      !missing.empty()) {
    GTEST_SKIP() << missing << " is not installed";
  }
  Workspace folder;
  const std::string package = makePackage(folder);
  ASSERT_FALSE(package.empty());
  // The package's own overrides (packaging/debian/lintian-overrides) hold the accepted
  // warnings; lintian reads them from the package.
  const ToolRun run = runTool(folder.path(), programOnPath("lintian"), {"--pedantic", package},
                              std::chrono::seconds(120));
  std::vector<std::string> findings;
  for (const std::string& line : linesOf(run.standardOutput)) {
    if (line.starts_with("E: ") || line.starts_with("W: ")) findings.push_back(line);
  }
  EXPECT_EQ(findings, std::vector<std::string>{}) << run.standardOutput;
  EXPECT_EQ(run.status, exitedWith(0)) << run.standardOutput << run.standardError;
}

TEST(DebianPackage, UnpackedProgramsRunTheUnpackedDemo) {
  if (const std::string missing = firstMissing({"dpkg-deb", "dpkg-shlibdeps"}); !missing.empty()) {
    GTEST_SKIP() << missing << " is not installed";
  }
  Workspace folder;
  const std::string package = makePackage(folder);
  ASSERT_FALSE(package.empty());
  runOrFail(folder.path(), "dpkg-deb", {"-x", package, folder.pathOf("root")});
  const std::string bin = folder.pathOf("root/usr/bin/");
  const std::string demo = folder.pathOf("root/usr/share/doc/kvz/examples/demo");

  // The checker finds the demo questionnaire sound.
  const ToolRun check = runTool(folder.path(), bin + "kvz-check", {demo});
  EXPECT_EQ(check.status, exitedWith(0)) << check.standardOutput << check.standardError;
  EXPECT_NE(check.standardOutput.find("36 items"), std::string::npos) << check.standardOutput;
  EXPECT_NE(check.standardOutput.find("kvz-check: 0 errors, 0 warnings"), std::string::npos)
      << check.standardOutput;

  // kvz takes the demo to its end in a copy of the folder and writes the run's five files.
  Workspace run;
  run.copyFilesOf(demo);
  RunOptions options = withoutTerminal(keyedInput(std::string(36, '2')) + "\r\n");
  options.program = bin + "kvz";
  ProgramRun test(run, options);
  ASSERT_EQ(test.wait(), exitedWith(0)) << test.errorOutput();
  for (const char* name : {"NovJan.s%1", "NovJan.v%1", "NovJan.h%1", "NovJan.c%1", "NovJan.j%1"}) {
    EXPECT_TRUE(run.exists(name)) << name;
  }

  // The converter gives back the UTF-8 source of the demo's item file.
  const ToolRun recode = runTool(folder.path(), bin + "kvz-recode",
                                 {"--to-utf8", demo + "/polozky.kam", folder.pathOf("items.txt")});
  EXPECT_EQ(recode.status, exitedWith(0)) << recode.standardError;
  EXPECT_EQ(folder.read("items.txt"),
            folder.read("root/usr/share/doc/kvz/examples/demo-source/polozky.kam.txt"));

  const ToolRun version = runTool(folder.path(), bin + "kvz-export", {"--version"});
  EXPECT_EQ(version.status, exitedWith(0)) << version.standardError;

  // The unpacked programs find the package's catalogue and speak Czech under a Czech locale.
  if (czechLocaleMissing()) return;
  const ToolRun czech =
      runTool(folder.path(), bin + "kvz-check", {demo}, std::chrono::seconds(30), inCzech());
  EXPECT_EQ(czech.status, exitedWith(0)) << czech.standardError;
  EXPECT_NE(czech.standardOutput.find("kvz-check: 0 chyb, 0 varování"), std::string::npos)
      << czech.standardOutput;
}

TEST(DebianPackage, HoldsEveryManualPageGzippedBesideTheDocumentationAndTheCatalogue) {
  if (const std::string missing = firstMissing({"dpkg-deb", "dpkg-shlibdeps"}); !missing.empty()) {
    GTEST_SKIP() << missing << " is not installed";
  }
  Workspace folder;
  const std::string package = makePackage(folder);
  ASSERT_FALSE(package.empty());
  const std::string contents = runOrFail(folder.path(), "dpkg-deb", {"-c", package}).standardOutput;
  std::vector<std::string> expected;
  for (const fs::directory_entry& page : fs::directory_iterator(KVZ_SOURCE_DIR "/man")) {
    const std::string name = page.path().filename().string();
    const std::string section = page.path().extension().string().substr(1);
    expected.push_back("./usr/share/man/man" + section + "/" + name + ".gz");
  }
  for (const char* file :
       {"./usr/share/doc/kvz/copyright", "./usr/share/doc/kvz/changelog.Debian.gz",
        "./usr/share/doc/kvz/README.md", "./usr/share/doc/kvz/examples/demo/kvz.cfg",
        "./usr/share/doc/kvz/examples/demo-source/kvz.cfg.txt",
        "./usr/share/locale/cs/LC_MESSAGES/kvz.mo"}) {
    expected.push_back(file);
  }
  for (const std::string& file : expected) {
    EXPECT_NE(contents.find(" " + file + "\n"), std::string::npos) << file << "\n" << contents;
  }
  EXPECT_EQ(contents.find(".1\n"), std::string::npos) << "an uncompressed manual page";
  EXPECT_EQ(contents.find(".5\n"), std::string::npos) << "an uncompressed manual page";
}

// The description names every program, and the package suggests the programs its tools work
// with.
TEST(DebianPackage, DescribesEveryProgramAndSuggestsWhatTheToolsWorkWith) {
  if (const std::string missing = firstMissing({"dpkg-deb"}); !missing.empty()) {
    GTEST_SKIP() << missing << " is not installed";
  }
  Workspace folder;
  const std::string package = makePackage(folder);
  ASSERT_FALSE(package.empty());
  const std::string description =
      runOrFail(folder.path(), "dpkg-deb", {"-f", package, "Description"}).standardOutput;
  for (const char* program :
       {"kvz-check", "kvz-recode", "kvz-export", "kvz-report", "kvz-build-norms"}) {
    EXPECT_NE(description.find(program), std::string::npos) << program << " in " << description;
  }
  EXPECT_EQ(runOrFail(folder.path(), "dpkg-deb", {"-f", package, "Suggests"}).standardOutput,
            "chromium, poppler-utils, r-base-core, pspp, postgresql-client\n");
}

TEST(DebianPackage, DependsOnThePackageOfEveryLibraryItsProgramsLink) {
  if (const std::string missing = firstMissing({"dpkg-deb", "dpkg-shlibdeps", "dpkg", "readelf"});
      !missing.empty()) {
    GTEST_SKIP() << missing << " is not installed";
  }
  Workspace folder;
  const std::string package = makePackage(folder);
  ASSERT_FALSE(package.empty());
  runOrFail(folder.path(), "dpkg-deb", {"-x", package, folder.pathOf("root")});
  const std::string depends =
      runOrFail(folder.path(), "dpkg-deb", {"-f", package, "Depends"}).standardOutput;
  // The package names of Depends, without their versions.
  std::set<std::string> named;
  std::istringstream list(depends);
  for (std::string entry; std::getline(list, entry, ',');) {
    std::istringstream words(entry);
    std::string name;
    words >> name;
    named.insert(name);
  }

  std::set<std::string> libraries;
  for (const fs::directory_entry& program : fs::directory_iterator(folder.pathOf("root/usr/bin"))) {
    const std::string dynamic =
        runOrFail(folder.path(), "readelf", {"-d", program.path().string()}).standardOutput;
    for (const std::string& line : linesOf(dynamic)) {
      const std::size_t open = line.find("(NEEDED)");
      if (open == std::string::npos) continue;
      const std::size_t from = line.find('[') + 1;
      libraries.insert(line.substr(from, line.find(']') - from));
    }
  }
  EXPECT_TRUE(libraries.contains("libnettle.so.8")) << "kvz links Nettle";
  for (const std::string& library : libraries) {
    // dpkg -S names every package with a file of that name (libc6 and libc6-i386 both have a
    // libm.so.6): one of them must be named.
    const std::string owners =
        runOrFail(folder.path(), "dpkg", {"-S", "*/" + library}).standardOutput;
    bool dependedOn = false;
    for (const std::string& line : linesOf(owners)) {
      const std::string packages = line.substr(0, line.find(": "));
      std::istringstream each(packages);
      for (std::string owner; std::getline(each, owner, ',');) {
        owner.erase(0, owner.find_first_not_of(' '));
        dependedOn = dependedOn || named.contains(owner.substr(0, owner.find(':')));
      }
    }
    EXPECT_TRUE(dependedOn) << library << " comes from " << owners
                            << "none of which Depends names: " << depends;
  }
}

}  // namespace
}  // namespace kvztest
