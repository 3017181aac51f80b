// The set-up scripts install what they need from the one list of scripts/packages: each script
// is run on a copy of scripts/ and .ci/ whose list has one probe package in every purpose, with
// dpkg-query, apt-get and cmake replaced by stand-ins that log what they are asked. So the test
// sees which purposes each script asks for, that it goes on or stops as it should when apt-get
// cannot install, and that apt-get never reads the script's standard input.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> purposes = {"build", "tools", "tests", "programs", "fuzz"};

// The copy of the scripts, the list with a probe package "kvz-probe-PURPOSE" in each purpose,
// and the stand-in programs in bin/: the user is root (user id 0), or another user for whom
// sudo refuses.
void prepare(const Workspace& workspace, int userId = 0) {
  for (const char* folder : {"scripts", ".ci"}) {
    fs::copy(fs::path(KVZ_SOURCE_DIR) / folder, fs::path(workspace.path()) / folder,
             fs::copy_options::recursive);
  }
  std::string list = workspace.read("scripts/packages");
  for (const std::string& purpose : purposes) {
    const std::size_t start = list.find("\n" + purpose + " |");
    ASSERT_NE(start, std::string::npos) << purpose;
    list.insert(list.find('\n', start + 1), " kvz-probe-" + purpose);
  }
  workspace.write("scripts/packages", list);
  workspace.makeDirectory("bin");
  const std::vector<std::pair<std::string, std::string>> standIns = {
      {"dpkg-query",
       "case \"${@: -1}\" in kvz-probe-*) exit 1 ;; esac\necho 'install ok installed'\n"},
      {"apt-get",
       "echo \"apt-get $*\" >> \"$PROBE_LOG\"\n"
       "if read -r line; then echo \"apt-get read: $line\" >> \"$PROBE_LOG\"; fi\nexit 100\n"},
      {"cmake", "echo \"cmake $*\" >> \"$PROBE_LOG\"\n"},
      {"id", "echo " + std::to_string(userId) + "\n"},
      {"sudo", "echo \"sudo $*\" >> \"$PROBE_LOG\"\nexit 1\n"},
  };
  for (const auto& [name, body] : standIns) {
    workspace.write("bin/" + name, "#!/bin/bash\n" + body);
    fs::permissions(workspace.pathOf("bin/" + name), fs::perms::owner_all);
  }
  workspace.write("probe.log", "");
}

struct ScriptCase {
  std::string script;
  std::vector<std::string> purposes;  // whose probe packages it asks apt-get to install
  int status;                         // apt-get failing: stop (1) or go on (0)
  bool buildsAfterwards;              // cmake is called after the packages
};

void PrintTo(const ScriptCase& script, std::ostream* out) {
  *out << script.script;
}

class SetUpScripts : public testing::TestWithParam<ScriptCase> {};

TEST_P(SetUpScripts, InstallTheirPurposesFromTheOneListWithoutReadingStandardInput) {
  const ScriptCase& expected = GetParam();
  Workspace workspace;
  prepare(workspace);
  RunOptions options = withoutTerminal("Novák\r\nJan\r\n");
  options.program = workspace.pathOf(expected.script);
  options.environment = {"PATH=" + workspace.pathOf("bin") + ":/usr/bin:/bin",
                         "PROBE_LOG=" + workspace.pathOf("probe.log")};
  ProgramRun run(workspace, options);
  EXPECT_EQ(run.wait(), exitedWith(expected.status)) << run.errorOutput();

  const std::string log = workspace.read("probe.log");
  const std::size_t install = log.find("apt-get install");
  ASSERT_NE(install, std::string::npos) << log;
  EXPECT_LT(log.find("apt-get update"), install) << log;
  const std::string installLine = log.substr(install, log.find('\n', install) - install);
  for (const std::string& purpose : purposes) {
    const bool asked = std::find(expected.purposes.begin(), expected.purposes.end(), purpose) !=
                       expected.purposes.end();
    EXPECT_EQ(installLine.find("kvz-probe-" + purpose) != std::string::npos, asked)
        << purpose << " in: " << installLine;
    if (asked) {
      EXPECT_NE(run.errorOutput().find("kvz-probe-" + purpose), std::string::npos)
          << run.errorOutput();
    }
  }
  EXPECT_EQ(log.find("apt-get read"), std::string::npos) << log;
  EXPECT_EQ(log.find("cmake ") != std::string::npos, expected.buildsAfterwards) << log;
  EXPECT_NE(run.output().find("Installing from Debian's packages"), std::string::npos)
      << run.output();
}

INSTANTIATE_TEST_SUITE_P(
    , SetUpScripts,
    testing::Values(
        ScriptCase{"scripts/run-demo", {"build"}, 1, false},
        ScriptCase{"scripts/test", {"build", "tools", "tests", "programs", "fuzz"}, 0, true},
        ScriptCase{"scripts/fuzz", {"build", "tools", "fuzz"}, 1, false},
        ScriptCase{".ci/run", {"build", "tools", "tests", "programs", "fuzz"}, 1, false}),
    [](const testing::TestParamInfo<ScriptCase>& info) {
      std::string name = fs::path(info.param.script).filename().string();
      std::erase(name, '-');
      return name;
    });

// Neither root nor sudo (and no terminal for sudo's password): the demo stops with one line
// naming the packages to install, the tests go on without them.
TEST(InstallPackages, WithoutTheRightToInstallTheDemoStopsAndTheTestsGoOn) {
  Workspace workspace;
  prepare(workspace, 1000);
  struct Expected {
    std::string script;
    int status;
    std::string line;
  };
  for (const Expected& expected : std::vector<Expected>{
           {"scripts/run-demo", 1,
            "scripts/run-demo: missing Debian packages (to build kvz, kvz-check and kvz-recode); "
            "install them as root: apt-get install kvz-probe-build\n"},
           {"scripts/test", 0, "scripts/test: cannot install (neither root nor sudo): "},
       }) {
    workspace.write("probe.log", "");
    RunOptions options = withoutTerminal("", Input::devNull);
    options.program = workspace.pathOf(expected.script);
    options.environment = {"PATH=" + workspace.pathOf("bin") + ":/usr/bin:/bin",
                           "PROBE_LOG=" + workspace.pathOf("probe.log")};
    ProgramRun run(workspace, options);
    EXPECT_EQ(run.wait(), exitedWith(expected.status)) << expected.script;
    if (expected.status == 1) {
      EXPECT_EQ(run.errorOutput(), expected.line);
    } else {
      EXPECT_TRUE(run.errorOutput().starts_with(expected.line)) << run.errorOutput();
    }
    const std::string log = workspace.read("probe.log");
    EXPECT_EQ(log.find("apt-get"), std::string::npos) << log;
    EXPECT_EQ(log.find("cmake ") != std::string::npos, expected.status == 0) << log;
  }
}

TEST(InstallPackages, ListPrintsThePackagesOfThePurposesGiven) {
  RunOptions options = withoutTerminal("", Input::devNull);
  options.program = std::string(KVZ_SOURCE_DIR) + "/scripts/install-packages";
  options.arguments = {"--list", "build"};
  ProgramRun run(KVZ_SOURCE_DIR, options);
  EXPECT_EQ(run.wait(), exitedWith(0));
  EXPECT_NE(run.output().find("nettle-dev"), std::string::npos) << run.output();
  EXPECT_EQ(run.output().find("libsqlite3-dev"), std::string::npos) << run.output();

  options.arguments = {"--list", "no-such-purpose"};
  ProgramRun unknown(KVZ_SOURCE_DIR, options);
  EXPECT_EQ(unknown.wait(), exitedWith(2));
  EXPECT_NE(unknown.errorOutput().find("no-such-purpose"), std::string::npos);
}

}  // namespace
}  // namespace kvztest
