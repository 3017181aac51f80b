// What kvz-export and kvz-report, run as the real programs, say of inputs they still take or
// refuse by their content: a key file of another size than the key's, or readable by others;
// a run's file that is a link out of its folder; and, under --pseudonymize, messages that name
// no real folder, run or respondent, not even when the command line is refused for a folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "study/pseudonym_key.h"
#include "support/study_folder.h"
#include "support/tool_run.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

// The files that makeRun writes for this respondent are looked up below as NovJan.*, without the
// accent, so a search for a leaked name has to try "NovJan" and "Novák" separately.
const Respondent jan{"Novák", "Jan", "1", "30", "2", "11.1.2000"};
constexpr int items = 36;

// The folder's path with symbolic links resolved, which is the form the tools' messages are
// compared with. std::filesystem::canonical throws when the path does not exist, so the folder
// must still be there.
std::string canonical(const Workspace& folder) {
  return std::filesystem::canonical(folder.path()).string();
}

// The tool's command with its output in `output` and the folders to read.
ToolRun runOn(bool exporting, const Workspace& output, std::vector<std::string> options,
              const std::vector<std::string>& folders) {
  // The output name is relative, so it lands in `output` and a test can look for it there. Both
  // tools get their arguments in the same order: output, options, then folders.
  std::vector<std::string> arguments = exporting ? std::vector<std::string>{"--csv", "out"}
                                                 : std::vector<std::string>{"-o", "pages"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.insert(arguments.end(), folders.begin(), folders.end());
  return runTool(output.path(), exporting ? KVZ_EXPORT_BINARY : KVZ_REPORT_BINARY, arguments);
}

// A wrong size ends the tool with status 1 before any output is made, while loose permissions only
// add a message. For instance, 31 bytes with mode 0600 gives status 1 and no output folder, but 32
// bytes with mode 0640 gives status 0 and an output folder.
TEST(KeyFile, OfAnotherSizeIsRefusedAndOneOthersMayReadIsWarned) {
  Workspace study;
  writeStudyQuestionnaire(study, items);
  makeRun(study, jan, studyAnswers(items));
  const struct {
    const char* title;
    std::size_t size;
    mode_t mode;
    int status;
    // Joined to the key file's full path in the search, so a message about some other file cannot
    // satisfy the case.
    std::string told;  // after the key file's path
  } cases[] = {
      {"short", 31, 0600, 1, ": not a key file (it must hold exactly 32 bytes, it holds 31)"},
      {"long", 33, 0600, 1, ": not a key file (it must hold exactly 32 bytes, it holds 33)"},
      {"empty", 0, 0600, 1, ": not a key file (it must hold exactly 32 bytes, it holds 0)"},
      {"readable by others", 32, 0644, 0,
       ": the key file can be read by others than its owner (mode 0644)"},
      {"readable by the group", 32, 0640, 0,
       ": the key file can be read by others than its owner (mode 0640)"},
  };
  for (const bool exporting : {true, false}) {
    for (const auto& c : cases) {
      // A new folder for each case, since an output folder left by an earlier successful case
      // would spoil the check that a refused key leaves none.
      Workspace output;
      output.write("study.key", std::string(c.size, 'k'));
      // The mode is set outright because the one a newly written file gets depends on the umask,
      // and the expected message quotes the mode.
      ASSERT_EQ(::chmod(output.pathOf("study.key").c_str(), c.mode), 0);
      const ToolRun run =
          runOn(exporting, output, {"--pseudonymize", output.pathOf("study.key")}, {study.path()});
      EXPECT_EQ(run.status, exitedWith(c.status)) << c.title << run.standardError;
      EXPECT_NE(run.standardError.find(output.pathOf("study.key") + c.told), std::string::npos)
          << c.title << ": " << run.standardError;
      EXPECT_EQ(output.exists(exporting ? "out" : "pages"), c.status == 0) << c.title;
    }
  }
}

// `output` is shared by both rounds: kvz-export is given a path where nothing is yet, and
// kvz-report then gets the same path with whatever the export left there. Neither may print a
// warning.
TEST(KeyFile, MadeAnewIsTakenWithoutAWord) {
  Workspace study, output;
  writeStudyQuestionnaire(study, items);
  makeRun(study, jan, studyAnswers(items));
  for (const bool exporting : {true, false}) {
    const ToolRun run =
        runOn(exporting, output, {"--pseudonymize", output.pathOf("new.key")}, {study.path()});
    EXPECT_EQ(run.status, exitedWith(0)) << run.standardError;
    EXPECT_EQ(run.standardError.find("warning"), std::string::npos) << run.standardError;
  }
}

// Jan's run in `study`, its raw score file a link to the same file in `elsewhere`.
void linkRawScoresOut(const Workspace& study, const Workspace& elsewhere) {
  // The copy comes first, as the file cannot be read once it is removed. The link leads to the
  // same bytes, so the run still reads as complete and only the file's location is unusual.
  elsewhere.write("NovJan.v%1", study.read("NovJan.v%1"));
  study.remove("NovJan.v%1");
  std::filesystem::create_symlink(elsewhere.pathOf("NovJan.v%1"), study.pathOf("NovJan.v%1"));
}

// One run holds both kinds of link, so a single message text must show the warning for the raw
// score file and nothing at all for the time file. The status stays 0, since a link is followed
// and not refused.
TEST(RunFiles, ALinkOutOfTheFolderIsWarnedAndALinkWithinItIsNot) {
  Workspace study, elsewhere;
  writeStudyQuestionnaire(study, items);
  makeRun(study, jan, studyAnswers(items));
  linkRawScoresOut(study, elsewhere);
  // A link within the folder is the folder's own file.
  study.write("kept.c%1", study.read("NovJan.c%1"));
  study.remove("NovJan.c%1");
  // The target is relative and so is resolved from the link's own folder, which keeps it inside
  // the study.
  std::filesystem::create_symlink("kept.c%1", study.pathOf("NovJan.c%1"));
  for (const bool exporting : {true, false}) {
    Workspace output;
    const ToolRun run = runOn(exporting, output, {}, {study.path()});
    EXPECT_EQ(run.status, exitedWith(0)) << run.standardError;
    // Both ends of the link are expected in canonical form: the place of the link, then the file
    // it leads to.
    EXPECT_NE(run.standardError.find(canonical(study) +
                                     "/NovJan.v%1: warning: the run's raw score file is a "
                                     "symbolic link to " +
                                     canonical(elsewhere) + "/NovJan.v%1, outside its folder"),
              std::string::npos)
        << run.standardError;
    // The bare file name is searched for, so a message of any wording about the inner link fails
    // the test.
    EXPECT_EQ(run.standardError.find("NovJan.c%1"), std::string::npos) << run.standardError;
  }
}

// The same two folders are read with and without a key. The plain run is the control: it shows
// that the real names do appear in these messages, without which their absence from the keyed run
// would prove nothing.
TEST(Pseudonymized, MessagesNameNoRealFolderRunOrRespondent) {
  Workspace study, elsewhere, spoiled;
  writeStudyQuestionnaire(study, items);
  makeRun(study, jan, studyAnswers(items));
  linkRawScoresOut(study, elsewhere);
  // A second folder whose run cannot be read, and whose item file is a FIFO.
  writeStudyQuestionnaire(spoiled, items);
  makeRun(spoiled, jan, studyAnswers(items));
  // A folder in place of the norm score file makes this run unreadable, which accounts for the
  // status 1 expected below. The link in `study` and the FIFO here are expected only as warnings.
  spoiled.remove("NovJan.h%1");
  spoiled.makeDirectory("NovJan.h%1");
  spoiled.remove("items.txt");
  ASSERT_EQ(::mkfifo(spoiled.pathOf("items.txt").c_str(), 0644), 0);
  for (const bool exporting : {true, false}) {
    Workspace output, keyedOutput;
    keyedOutput.write("study.key", std::string(32, 'k'));
    ASSERT_EQ(::chmod(keyedOutput.pathOf("study.key").c_str(), 0600), 0);
    const std::vector<std::string> key = {"--pseudonymize", keyedOutput.pathOf("study.key")};
    const ToolRun plain = runOn(exporting, output, {}, {study.path(), spoiled.path()});
    const ToolRun keyed = runOn(exporting, keyedOutput, key, {study.path(), spoiled.path()});
    EXPECT_EQ(keyed.status, exitedWith(1)) << keyed.standardError;
    // The same issues are told, with pseudonyms in place of the folders and runs.
    for (const std::string& fault :
         {std::string("warning: the run's raw score file is a symbolic link"),
          std::string("error: the run's norm score file is a folder, not a file"),
          std::string("warning: the item file is a FIFO, not a regular file")}) {
      EXPECT_NE(plain.standardError.find(fault), std::string::npos) << plain.standardError;
      EXPECT_NE(keyed.standardError.find(fault), std::string::npos) << keyed.standardError;
    }
    // A run is named by its folder, a slash and a pseudonym beginning with "r-", so this shows
    // that the run is still named and not just left out.
    EXPECT_NE(keyed.standardError.find("/r-"), std::string::npos) << keyed.standardError;
    for (const std::string& real :
         {canonical(study), canonical(elsewhere), canonical(spoiled), std::string("NovJan")}) {
      EXPECT_NE(plain.standardError.find(real), std::string::npos) << real;
    }
    // "Novák" is searched for only here: the plain messages are not required to hold the
    // respondent's own name, but the keyed ones must not.
    for (const std::string& real : {canonical(study), canonical(elsewhere), canonical(spoiled),
                                    std::string("NovJan"), std::string("Novák")}) {
      EXPECT_EQ(keyed.standardError.find(real), std::string::npos) << real << " in:\n"
                                                                   << keyed.standardError;
    }
  }
}

// The run is given directly by its answer file, so its real name stands on the command line itself
// and could be echoed from there.
TEST(Pseudonymized, AReportOnARunThatCannotBeReadNamesItByItsPseudonym) {
  Workspace spoiled, output;
  writeStudyQuestionnaire(spoiled, items);
  makeRun(spoiled, jan, studyAnswers(items));
  spoiled.remove("NovJan.h%1");
  spoiled.makeDirectory("NovJan.h%1");
  output.write("study.key", std::string(32, 'k'));
  ASSERT_EQ(::chmod(output.pathOf("study.key").c_str(), 0600), 0);
  const ToolRun run = runOn(false, output, {"--pseudonymize", output.pathOf("study.key")},
                            {spoiled.pathOf("NovJan.s%1")});
  EXPECT_EQ(run.status, exitedWith(1)) << run.standardError;
  EXPECT_NE(run.standardError.find("/r-"), std::string::npos) << run.standardError;
  EXPECT_NE(run.standardError.find(": no complete run can be read from it"), std::string::npos)
      << run.standardError;
  // The folder is searched for as it was typed and in canonical form, since the two differ where
  // the temporary folder lies behind a link.
  for (const std::string& real : {spoiled.path(), canonical(spoiled), std::string("NovJan")}) {
    EXPECT_EQ(run.standardError.find(real), std::string::npos) << real << " in:\n"
                                                               << run.standardError;
  }
}

// A folder refused on the command line is named by its pseudonym (the one the tables give it),
// or by its place on the command line where it is not there and so has none; the tool ends as
// it does without pseudonyms.
TEST(Pseudonymized, AFolderRefusedOnTheCommandLineIsNamedByItsPseudonymOrItsPlace) {
  Workspace study, school;
  writeStudyQuestionnaire(study, items);
  makeRun(study, jan, studyAnswers(items));
  const std::string station = "lab1";
  // Built from the same 32 bytes that are written to study.key below, and used with the station
  // passed as --station, so the pseudonyms computed here equal those the tool prints.
  const PseudonymKey key = PseudonymKey::ofBytes(std::string(32, 'k'));
  // Each name under `school` begins with "Novak", so one search finds a leak of whichever is
  // refused. The run's files are called NovJan and do not match it.
  const std::string missing = school.pathOf("NovakSchool");
  const std::string empty = school.pathOf("NovakEmpty");
  const std::string above = school.pathOf("NovakAbove");
  const std::string stationBeneath = above + "/NovakStation";
  const std::string notes = school.pathOf("NovakNotes.txt");
  school.makeDirectory("NovakEmpty");
  school.makeDirectory("NovakAbove");
  school.makeDirectory("NovakAbove/NovakStation");
  // The copied configuration makes the inner folder a station, so `above` has no runs of its own
  // but has a station beneath it, which the message then names in brackets.
  school.write("NovakAbove/NovakStation/kvz.cfg", study.read("kvz.cfg"));
  school.write("NovakNotes.txt", "notes");
  // Needs an existing folder, because canonical throws otherwise. The folders are therefore made
  // before the table below is filled, and the cases for `missing` expect a place instead.
  const auto pseudonymOf = [&](const std::string& folder) {
    return key.ofFolder(station, std::filesystem::canonical(folder).string());
  };
  struct Case {
    const char* title;
    bool exporting;
    std::string folder;
    std::vector<std::string> options;
    std::string named;  // as the message names it
  };
  // Places count the folders and not the options: `study` is 1 and the refused folder is 2,
  // although --pseudonymize and --station with their values come before them. A refused file is
  // named in two parts, the pseudonym of its folder and that of its place within it.
  const Case cases[] = {
      {"ExportOfAFolderNotThere", true, missing, {}, "folder 2 of the command line: "},
      {"ReportOfAFolderNotThere", false, missing, {}, "argument 2 of the command line: "},
      {"ExportOfAFolderWithoutRuns", true, empty, {}, pseudonymOf(empty) + ": "},
      {"ReportOfAFolderWithoutRuns", false, empty, {}, pseudonymOf(empty) + ": "},
      {"ExportOfAFolderAboveAStation", true, above, {}, "(" + pseudonymOf(stationBeneath) + ")"},
      {"ReportOfAFolderAboveAStation", false, above, {}, "(" + pseudonymOf(stationBeneath) + ")"},
      {"ExportOfNothingBeneath", true, empty, {"--recursive"}, pseudonymOf(empty) + ": "},
      {"ReportOfNothingBeneath", false, empty, {"--recursive"}, pseudonymOf(empty) + ": "},
      {"ReportOfAFileNotAnAnswerFile",
       false,
       notes,
       {},
       pseudonymOf(school.path()) + "/" +
           key.ofPlace(station, std::filesystem::canonical(school.path()).string(),
                       "NovakNotes.txt") +
           ": "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Workspace output, keyedOutput;
    keyedOutput.write("study.key", std::string(32, 'k'));
    ASSERT_EQ(::chmod(keyedOutput.pathOf("study.key").c_str(), 0600), 0);
    std::vector<std::string> keyed = {"--pseudonymize", keyedOutput.pathOf("study.key"),
                                      "--station", station};
    keyed.insert(keyed.end(), c.options.begin(), c.options.end());
    // The readable study goes first in both runs, so the failure comes from the second folder
    // alone.
    const ToolRun plain = runOn(c.exporting, output, c.options, {study.path(), c.folder});
    const ToolRun pseudonymous = runOn(c.exporting, keyedOutput, keyed, {study.path(), c.folder});
    EXPECT_NE(plain.status, exitedWith(0)) << plain.standardError;
    // Compared with the plain run's status and not with a fixed number, so the key may change the
    // wording but not the outcome.
    EXPECT_EQ(pseudonymous.status, plain.status) << pseudonymous.standardError;
    // Shows that the plain message does name the refused path, which gives the search for "Novak"
    // in the keyed message its meaning.
    EXPECT_NE(plain.standardError.find("Novak"), std::string::npos) << plain.standardError;
    EXPECT_NE(pseudonymous.standardError.find(c.named), std::string::npos)
        << pseudonymous.standardError;
    for (const std::string& real : {std::string("Novak"), school.path()}) {
      EXPECT_EQ(pseudonymous.standardError.find(real), std::string::npos)
          << real << " in:\n"
          << pseudonymous.standardError;
    }
  }
}

}  // namespace
}  // namespace kvztest
