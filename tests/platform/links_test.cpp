// Links and special files at the names a run writes, with the real program at a terminal: the
// name probe and the check of an existing result file neither follow a link nor wait for a
// FIFO; a link at a result name is replaced by the result file, whatever it points to.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/program_run.h"
#include "support/questionnaire.h"
#include "support/texts.h"

namespace kvztest {
namespace {

namespace fs = std::filesystem;

void makeFifo(const std::string& path) {
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
}

TEST(LinksAndSpecialFiles, NeverHoldUpTheRunNorLeadOutOfTheFolder) {
  struct Case {
    const char* what;
    // Puts the link or the special file in place; `elsewhere` is a folder outside the run's.
    std::function<void(const Workspace& workspace, const Workspace& elsewhere)> plant;
    const char* answerFile;  // where the answers end up
    const char* replaced;    // a name that must now be a regular file of the run, or ""
  } const cases[] = {
      {"a FIFO at the answer file's name is a taken name",
       [](const Workspace& w, const Workspace&) { makeFifo(w.pathOf("NovJan.s%1")); },
       "NovJan1.s%1", ""},
      {"a link to a FIFO at the answer file's name is a taken name",
       [](const Workspace& w, const Workspace& e) {
         makeFifo(e.pathOf("fifo"));
         fs::create_symlink(e.pathOf("fifo"), w.pathOf("NovJan.s%1"));
       },
       "NovJan1.s%1", ""},
      {"a link to a FIFO at a score file's name is replaced",
       [](const Workspace& w, const Workspace& e) {
         makeFifo(e.pathOf("fifo"));
         fs::create_symlink(e.pathOf("fifo"), w.pathOf("NovJan.v%1"));
       },
       "NovJan.s%1", "NovJan.v%1"},
      {"a link to a file elsewhere at a time file's name is replaced",
       [](const Workspace& w, const Workspace& e) {
         e.write("target", "keep");
         fs::create_symlink(e.pathOf("target"), w.pathOf("NovJan.c%1"));
       },
       "NovJan.s%1", "NovJan.c%1"},
      {"a link to a read-only file at a score file's name is replaced",
       [](const Workspace& w, const Workspace& e) {
         e.write("target", "keep");
         e.makeReadOnly("target");
         fs::create_symlink(e.pathOf("target"), w.pathOf("NovJan.v%1"));
       },
       "NovJan.s%1", "NovJan.v%1"},
      {"a link to a device at a score file's name is replaced",
       [](const Workspace& w, const Workspace&) {
         fs::create_symlink("/dev/zero", w.pathOf("NovJan.v%1"));
       },
       "NovJan.s%1", "NovJan.v%1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Workspace workspace;
    Workspace elsewhere;
    workspace.write(questionnaire("0", "", "", normsFile()));
    c.plant(workspace, elsewhere);
    ProgramRun run(workspace, inTerminal());
    // Where the name is taken, the disambiguation question comes after the gender.
    const bool taken = std::string(c.answerFile) != "NovJan.s%1";
    std::vector<std::pair<std::string, std::string>> dialogue = {{"Příjmeni ?", "Novák"},
                                                                 {"Jmeno ?", "Jan"},
                                                                 {"pohlaví", "1"},
                                                                 {"věk", "30"},
                                                                 {"jste biolog", "2"},
                                                                 {"dnešní datum", "1.1.2000"},
                                                                 {"jestli chcete začít", ""},
                                                                 {"Test skončen", ""}};
    if (taken) dialogue.insert(dialogue.begin() + 3, {"klávesu 0-9", "1"});
    for (const auto& [question, reply] : dialogue) {
      ASSERT_TRUE(run.waitFor(question));
      run.type(reply + "\r");
    }
    EXPECT_EQ(run.wait(), exitedWith(0));
    EXPECT_TRUE(sameTerminalModes(run.modesBefore(), run.terminalModes()));
    EXPECT_TRUE(workspace.read(c.answerFile).ends_with(", \r\n"));
    if (*c.replaced != '\0') {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(workspace.pathOf(c.replaced))));
      EXPECT_TRUE(workspace.read(c.replaced).starts_with("0, 0, "));
    }
    // Nothing outside the folder changed.
    for (const std::string& name : elsewhere.files()) {
      if (name == "target") {
        EXPECT_EQ(elsewhere.read(name), "keep");
      } else {
        EXPECT_TRUE(fs::is_fifo(elsewhere.pathOf(name))) << name;
      }
    }
  }
}

}  // namespace
}  // namespace kvztest
