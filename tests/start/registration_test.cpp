// Registration with the real program: the dialogue on a redirected standard output, the
// respondent code and the answer file's name, the name probe, the placeholder, typed Czech
// at a terminal, two runs at once and the end of the standard input.
//
// The instruction file of these tests is missing, so a run that gets past registration ends
// at the instruction screen and the placeholder stays behind to be looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/program_run.h"
#include "support/questionnaire.h"
#include "support/screens.h"
#include "support/texts.h"

namespace kvztest {
namespace {

namespace fs = std::filesystem;

// Parameterised cases are named by their title.
constexpr auto byTitle = [](const auto& info) { return std::string(info.param.title); };

// The questions as they stand on the screen, trailing blanks included.
const std::string surnameQ = toKamenicky(u8"Příjmeni ? (ukončete stiskem klávesy ENTER) :   ");
const std::string firstNameQ = toKamenicky(u8"Jmeno ? (ukončete stiskem klávesy ENTER) :   ");
const std::string genderQ = toKamenicky(u8"pohlaví (1 -muž, 2 -žena, ukončete klávesou ENTER) :  ");
const std::string disambiguationQ =
    toKamenicky(u8"Stiskněte  klávesu 0-9  (ukončete stiskem klávesy ENTER) :  ");
const std::string ageQ = toKamenicky(u8"věk (ukončete klávesou ENTER) :  ");
const std::string biologistQ =
    toKamenicky(u8"jste biolog nebo student biologie odborne (ano -1, ne -2) ?  ");
const std::string dateQ = toKamenicky(u8"dnešní datum  (ukončete ENTER)  : ");

const std::string bell(bellLine);
const std::regex failure100("Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n");

// A question as a redirected standard output receives it: the text, a line end, the marker.
std::string asked(const std::string& question) {
  return question + "\r\n" + (question == biologistQ ? "  :   " : "  :  ");
}

const std::set<std::string> setupFiles = {"kvz.cfg", "items.txt", "norms.txt"};

void prepare(const Workspace& workspace) {
  workspace.write(questionnaire("0"));
  workspace.remove("instr.txt");
}

// The files the run created: all but the set-up files and those a test put there.
std::vector<std::string> createdFiles(const Workspace& workspace,
                                      const std::vector<std::string>& present = {}) {
  std::vector<std::string> created;
  for (const std::string& name : workspace.files()) {
    if (setupFiles.contains(name)) continue;
    if (std::find(present.begin(), present.end(), name) != present.end()) continue;
    created.push_back(name);
  }
  return created;
}

size_t count(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1)) {
    ++n;
  }
  return n;
}

TEST(RegistrationDialogue, IsWrittenByteForByteWithARefusalAtEachRefusingQuestion) {
  Workspace workspace;
  prepare(workspace);
  workspace.write("AbcFgh.s%01", "an earlier respondent");
  const std::string typed =
      "Abcde\nFghij\n"
      "\n1 \n3\n01\n"  // gender: empty, "1 " and 3 refused, 01 taken
      "\n1\n"          // AbcFgh.s%01 is taken: empty asks again, 1 gives AbcFgh1.s%01
      "\n  \nx\n-5\n"  // age: empty repeats quietly, blanks and x ring the bell
      "\nano\n5\n"     // biologist: empty quietly, ano rings the bell, 5 taken
      "1. 2. 2024\n";
  ProgramRun run(workspace, withoutTerminal(typed, Input::file));
  run.wait();

  const std::string dialogue = asked(surnameQ) + asked(firstNameQ) +            //
                               asked(genderQ) + bell + asked(genderQ) + bell +  //
                               asked(genderQ) + bell + asked(genderQ) +         //
                               asked(disambiguationQ) + asked(disambiguationQ) + asked(ageQ) +
                               asked(ageQ) + bell + asked(ageQ) + bell + asked(ageQ) +  //
                               asked(biologistQ) + asked(biologistQ) + bell +           //
                               asked(biologistQ) + asked(dateQ);
  const std::string& output = run.output();
  ASSERT_TRUE(output.starts_with(bannerBytes())) << printable(output);
  EXPECT_EQ(printable(output.substr(bannerBytes().size(), dialogue.size())), printable(dialogue));
  EXPECT_EQ(output.find('\x1b'), std::string::npos) << "screen codes go to the terminal only";

  EXPECT_EQ(workspace.read("AbcFgh.s%01"), "an earlier respondent");
  EXPECT_EQ(createdFiles(workspace, {"AbcFgh.s%01"}), withJournals({"AbcFgh1.s%01"}));
  EXPECT_EQ(workspace.read("AbcFgh1.s%01"), placeholder());
}

// ----- The respondent code and the answer file's name

struct NameCase {
  const char* title;
  std::string typed;  // surname, first name, gender replies
  std::string fileName;
  int bells;  // refused gender replies
};

void PrintTo(const NameCase& c, std::ostream* out) {
  *out << c.title;
}

class RegistrationName : public testing::TestWithParam<NameCase> {};

TEST_P(RegistrationName, ReservesTheAnswerFileWithThePlaceholder) {
  const NameCase& c = GetParam();
  Workspace workspace;
  prepare(workspace);
  ProgramRun run(workspace, withoutTerminal(c.typed + "30\n2\nx\n", Input::file));
  run.wait();
  const std::string& output = run.output();
  EXPECT_EQ(count(output, bell), static_cast<size_t>(c.bells)) << printable(output);
  EXPECT_EQ(count(output, genderQ), static_cast<size_t>(c.bells + 1));
  EXPECT_NE(output.find(asked(dateQ)), std::string::npos) << printable(output);
  ASSERT_EQ(createdFiles(workspace), withJournals({c.fileName}));
  EXPECT_EQ(workspace.read(c.fileName), placeholder());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistrationName,
    testing::Values(NameCase{"ShortNames", "Ab\nXy\n1\n", "AbXy.s%1", 0},
                    NameCase{"EmptyNames", "\n\n2\n", ".s%2", 0},
                    NameCase{"LeadingBlankCounts", " Abcd\nEfgh\n1\n", " AbEfg.s%1", 0},
                    NameCase{"CaseAsTyped", "aBCde\nfGHij\n2\n", "aBCfGH.s%2", 0},
                    NameCase{"GenderWithLeadingZero", "Abcde\nFghij\n01\n", "AbcFgh.s%01", 0},
                    NameCase{"GenderWithPlusSign", "Abcde\nFghij\n+1\n", "AbcFgh.s%+1", 0},
                    NameCase{"GenderAfterBlanks", "Abcde\nFghij\n 1\n", "AbcFgh.s% 1", 0},
                    NameCase{"GenderRefusals", "Abcde\nFghij\n1 \n0\n3\n\n2\n", "AbcFgh.s%2", 4},
                    NameCase{"GenderNotANumber", "Abcde\nFghij\nmuz\n1.0\n$2\n", "AbcFgh.s%$2", 2},
                    NameCase{"SlashesStayInTheFolder", "a/b\nc/d\n1\n", "a_bc_d.s%1", 0},
                    NameCase{"ControlBytesBecomeQuestionMarksAndTabsUnderscores",
                             "\tAb\nX\x7fy\n1\n", "_AbX?y.s%1", 0},
                    NameCase{"CtrlZEndsTheReplyAndItsLineIsDropped",
                             "Ab\x1A"
                             "cd\nXy\x1Az\n1\n",
                             "AbXy.s%1", 0},
                    NameCase{"LongNamesGiveThreeCharactersEach",
                             std::string(30, 'S') + "\n" + std::string(30, 'F') + "\n1\n",
                             "SSSFFF.s%1", 0}),
    byTitle);

// ----- The name probe

struct ProbeCase {
  const char* title;
  std::vector<std::string> present;  // files there before the run
  std::string replies;               // typed to the disambiguation question
  std::string fileName;              // the placeholder's name
  int questions;                     // how often the disambiguation question is asked
};

void PrintTo(const ProbeCase& c, std::ostream* out) {
  *out << c.title;
}

class RegistrationProbe : public testing::TestWithParam<ProbeCase> {};

TEST_P(RegistrationProbe, ExtendsTheCodeUntilTheNameIsFree) {
  const ProbeCase& c = GetParam();
  Workspace workspace;
  prepare(workspace);
  for (const std::string& name : c.present) workspace.write(name, "taken");
  ProgramRun run(workspace,
                 withoutTerminal("Abcde\nFghij\n1\n" + c.replies + "30\n2\nx\n", Input::file));
  run.wait();
  const std::string& output = run.output();
  EXPECT_EQ(count(output, asked(disambiguationQ)), static_cast<size_t>(c.questions))
      << printable(output);
  EXPECT_EQ(count(output, bell), 0u) << "no bell at the disambiguation question";
  const std::string next = c.questions > 0 ? asked(disambiguationQ) : asked(ageQ);
  EXPECT_NE(output.find(asked(genderQ) + next), std::string::npos) << "the probe follows at once";
  ASSERT_EQ(createdFiles(workspace, c.present), withJournals({c.fileName}));
  EXPECT_EQ(workspace.read(c.fileName), placeholder());
  for (const std::string& name : c.present) EXPECT_EQ(workspace.read(name), "taken");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistrationProbe,
    testing::Values(
        ProbeCase{"FreeNameAsksNothing", {"AbcFgh.s%2", "AbcFgh.v%1"}, "", "AbcFgh.s%1", 0},
        ProbeCase{"OneDigit", {"AbcFgh.s%1"}, "1\n", "AbcFgh1.s%1", 1},
        ProbeCase{"TwoDigits", {"AbcFgh.s%1", "AbcFgh1.s%1"}, "1\n1\n", "AbcFgh11.s%1", 2},
        ProbeCase{"EmptyReplyAsksAgain", {"AbcFgh.s%1"}, "\n7\n", "AbcFgh7.s%1", 2},
        ProbeCase{"AnyReplyIsAppended", {"AbcFgh.s%1"}, "ab/c\n", "AbcFghab_c.s%1", 1}),
    byTitle);

// A file that cannot be read passes the probe as free, but the placeholder is only created
// where no file exists: the name counts as taken and the question follows. The same holds
// for a name that appears between the probe and the creation.
TEST(RegistrationProbe, AnExistingFileThatCannotBeReadIsNeverOverwritten) {
  Workspace workspace;
  prepare(workspace);
  workspace.write("AbcFgh.s%1", "somebody's answers");
  fs::permissions(workspace.pathOf("AbcFgh.s%1"), fs::perms::none);
  ProgramRun run(workspace, withoutTerminal("Abcde\nFghij\n1\n1\n30\n2\nx\n", Input::file));
  run.wait();
  EXPECT_EQ(count(run.output(), asked(disambiguationQ)), 1u) << printable(run.output());
  EXPECT_EQ(workspace.read("AbcFgh1.s%1"), placeholder());
  fs::permissions(workspace.pathOf("AbcFgh.s%1"), fs::perms::owner_read);
  EXPECT_EQ(workspace.read("AbcFgh.s%1"), "somebody's answers");
}

TEST(RegistrationProbe, ALinkToAMissingFileIsTakenAndNotFollowed) {
  Workspace workspace;
  Workspace elsewhere;
  prepare(workspace);
  fs::create_symlink(elsewhere.pathOf("target"), workspace.pathOf("AbcFgh.s%1"));
  ProgramRun run(workspace, withoutTerminal("Abcde\nFghij\n1\n1\n30\n2\nx\n", Input::file));
  run.wait();
  EXPECT_EQ(count(run.output(), asked(disambiguationQ)), 1u) << printable(run.output());
  EXPECT_EQ(workspace.read("AbcFgh1.s%1"), placeholder());
  EXPECT_TRUE(elsewhere.files().empty());
  EXPECT_TRUE(fs::is_symlink(workspace.pathOf("AbcFgh.s%1")));
}

// Only 28 characters of the code enter the name: once the code fills them and the name is
// taken, no reply can free it. Registration asks nothing more and ends with status 1, before
// a placeholder or a journal of its own exists; codes of 28, 29 and 30 characters alike.
TEST(RegistrationProbe, ACodeThatCanNoLongerChangeTheNameEndsTheRegistration) {
  const std::string name = "AbcFgh" + std::string(22, 'x') + ".s";
  for (const std::size_t codeLength : {28u, 29u, 30u}) {
    SCOPED_TRACE(codeLength);
    Workspace workspace;
    prepare(workspace);
    workspace.write("AbcFgh.s%1", "taken");
    workspace.write(name, "taken");
    RunOptions options =
        withoutTerminal("Abcde\nFghij\n1\n" + std::string(codeLength - 6, 'x') + "\n1\n2\n");
    options.environment = {"LC_ALL=C.UTF-8"};
    ProgramRun run(workspace, options);
    EXPECT_EQ(run.wait(), exitedWith(1));
    const std::string& output = run.output();
    EXPECT_EQ(count(output, asked(disambiguationQ)), 1u) << printable(output);
    EXPECT_TRUE(output.ends_with(asked(disambiguationQ))) << "nothing further is asked";
    EXPECT_EQ(run.errorOutput(), "kvz: " + name + ": taken and the respondent code cannot grow\n");
    EXPECT_TRUE(createdFiles(workspace, {"AbcFgh.s%1", name}).empty());
    EXPECT_EQ(workspace.read(name), "taken");
  }
}

// Registration takes the rest of the date line, so that instructions read from the standard
// input stream (an empty instruction file name) begin with the line after it.
TEST(RegistrationDialogue, TheRestOfTheDateLineIsNotReadAsInstructions) {
  Workspace workspace;
  prepare(workspace);
  workspace.write("kvz.cfg", crlfLines({"0", "0", "items.txt", "", "norms.txt"}));
  const std::string typed =
      "Abcde\nFghij\n1\n30\n2\n" + std::string(30, 'd') + "rest\n" + "pokyn 1\npokyn 2\n";
  ProgramRun run(workspace, withoutTerminal(typed, Input::file));
  run.wait();
  EXPECT_NE(run.output().find(asked(dateQ) + "pokyn 1\r\npokyn 2\r\n"), std::string::npos)
      << printable(run.output());
}

// Without a terminal the replies are Kamenický bytes as they come (scripts feed them so); a
// reply that reads as UTF-8 beyond ASCII was most likely written in UTF-8, and one line on
// standard error says so, once in a run, naming the conversion. The run goes on as before.
TEST(RegistrationDialogue, PipedUtf8IsNamedOnceOnStandardError) {
  const std::string warning =
      "kvz: standard input holds UTF-8 text, which kvz reads as bytes of the Kamenický code "
      "page; feed it through kvz-recode --to-kamenicky - -\n";
  const struct {
    const char* title;
    std::string typed;
    std::size_t warnings;
  } cases[] = {
      {"Utf8InTwoReplies", "Malá\nŠárka\n2\n30\n2\n1.1.2000\n", 1},
      {"Utf8InTheDate", "Mala\nSarka\n2\n30\n2\n1. září\n", 1},
      {"Kamenicky", toKamenicky("Malá\nŠárka\n2\n30\n2\n1. září\n"), 0},
      {"Ascii", "Mala\nSarka\n2\n30\n2\n1.1.2000\n", 0},
      {"NotUtf8", "Mal\xC3\nSarka\xA0\xA0\n2\n30\n2\n1.1.2000\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    Workspace workspace;
    prepare(workspace);
    RunOptions options = withoutTerminal(c.typed);
    options.environment = {"LC_ALL=C.UTF-8"};
    ProgramRun run(workspace, options);
    EXPECT_EQ(run.wait(), exitedWith(2)) << "at the missing instructions, as ever";
    EXPECT_EQ(count(run.errorOutput(), warning), c.warnings) << run.errorOutput();
    EXPECT_EQ(run.errorOutput().find("kvz: instr.txt: file not found"), c.warnings * warning.size())
        << run.errorOutput();
  }

  // Typed at a terminal, UTF-8 is the terminal's and becomes Kamenický: nothing to say.
  Workspace workspace;
  prepare(workspace);
  RunOptions options = withRedirectedOutput();
  options.environment = {"LC_ALL=C.UTF-8"};
  ProgramRun run(workspace, options);
  run.type("Malá\rŠárka\r2\r30\r2\r1.1.2000\r");
  EXPECT_EQ(run.wait(), exitedWith(2));
  EXPECT_EQ(run.errorOutput().find("UTF-8"), std::string::npos) << run.errorOutput();
}

// ----- Typed at a terminal

TEST(RegistrationAtTerminal, TypedCzechBecomesKamenickyAndTheFileNameUtf8) {
  Workspace workspace;
  prepare(workspace);
  ProgramRun run(workspace, inPlainTerminal());
  const std::pair<std::string, std::string> dialogue[] = {
      {"Příjmeni ?", "Říha"},
      {"Jmeno ?", "Jan"},
      {"pohlaví", "3"},
      {"pohlaví", "1"},
      {"věk", "30"},
      {"jste biolog", "2"},
      {"dnešní datum", "1. 2. 2024"},
  };
  for (const auto& [question, reply] : dialogue) {
    ASSERT_TRUE(run.waitFor(question));
    run.type(reply + "\r");
  }
  run.wait();
  // The refused gender: the screen is cleared, the bell rung, the question asked again.
  EXPECT_NE(run.output().find(std::string(clearScreenCodes) + bell + toUtf8(genderQ) + "\r\n"),
            std::string::npos)
      << printable(run.output());
  ASSERT_EQ(createdFiles(workspace), withJournals({"ŘíhJan.s%1"}));
  EXPECT_EQ(workspace.read("ŘíhJan.s%1"), placeholder());
}

// A terminal that sends ISO 8859-2, not UTF-8: "Nováková" ends in the lead byte of a
// three-byte UTF-8 sequence. The letters are "?", and the reply is complete at its ENTER: the
// next question comes without another line typed.
TEST(RegistrationAtTerminal, AReplyEndingInACutSequenceIsCompleteAtItsEnter) {
  Workspace workspace;
  prepare(workspace);
  ProgramRun run(workspace, inPlainTerminal());
  ASSERT_NO_FATAL_FAILURE(
      registerAtTerminal(run, {"Nov\xe1kov\xe1", "Jana", "2", "30", "2", "1. 2. 2024"}));
  run.wait();
  ASSERT_EQ(createdFiles(workspace), withJournals({"NovJan.s%2"}));
}

// ----- Two runs at once

// Both runs reserve the same name at the same moment: one gets it, the other is asked for a
// digit and gets the next name. The input serves both ways (the second reply is the age of
// the one that is not asked).
TEST(RegistrationAtOnce, TwoRunsNeverShareAName) {
  for (int round = 0; round < 20; ++round) {
    Workspace workspace;
    prepare(workspace);
    const std::string typed = "Abcde\nFghij\n1\n1\n30\n2\nx\n";
    ProgramRun first(workspace, withoutTerminal(typed, Input::file));
    ProgramRun second(workspace, withoutTerminal(typed, Input::file));
    first.wait();
    second.wait();
    const bool firstAsked = first.output().find(disambiguationQ) != std::string::npos;
    const bool secondAsked = second.output().find(disambiguationQ) != std::string::npos;
    ASSERT_NE(firstAsked, secondAsked) << "round " << round;
    EXPECT_EQ(createdFiles(workspace), withJournals({"AbcFgh.s%1", "AbcFgh1.s%1"}));
    EXPECT_EQ(workspace.read("AbcFgh.s%1"), placeholder());
    EXPECT_EQ(workspace.read("AbcFgh1.s%1"), placeholder());
  }
}

// ----- End of the standard input

struct EndCase {
  const char* title;
  std::vector<std::string> present;
  std::string typed;
  std::string lastQuestions;  // what the output holds between the names and the message
  bool placeholderMade;
};

void PrintTo(const EndCase& c, std::ostream* out) {
  *out << c.title;
}

class RegistrationInputEnd : public testing::TestWithParam<EndCase> {};

TEST_P(RegistrationInputEnd, EndsTheRunWithCode100InsteadOfAskingForEver) {
  const EndCase& c = GetParam();
  Workspace workspace;
  prepare(workspace);
  for (const std::string& name : c.present) workspace.write(name, "taken");
  ProgramRun run(workspace, withoutTerminal(c.typed, Input::file));
  EXPECT_EQ(run.wait(), exitedWith(100));
  const std::string expected =
      bannerBytes() + asked(surnameQ) + asked(firstNameQ) + c.lastQuestions;
  const std::string& output = run.output();
  ASSERT_TRUE(output.starts_with(expected)) << printable(output);
  EXPECT_TRUE(std::regex_match(output.substr(expected.size()), failure100)) << printable(output);
  EXPECT_EQ(createdFiles(workspace, c.present),
            c.placeholderMade ? withJournals({"AbcFgh.s%1"}) : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistrationInputEnd,
    testing::Values(EndCase{"AtGender", {}, "Abcde\nFghij\n", asked(genderQ) + bell, false},
                    EndCase{"AtGenderAfterARefusal",
                            {},
                            "Abcde\nFghij\n3\n",
                            asked(genderQ) + bell + asked(genderQ) + bell,
                            false},
                    EndCase{"AtDisambiguation",
                            {"AbcFgh.s%1"},
                            "Abcde\nFghij\n1\n",
                            asked(genderQ) + asked(disambiguationQ),
                            false},
                    EndCase{"AtAgeAfterALastLineWithoutLineEnd",
                            {},
                            "Abcde\nFghij\n1",
                            asked(genderQ) + asked(ageQ),
                            true},
                    EndCase{"AtBiologist",
                            {},
                            "Abcde\nFghij\n1\n30\n",
                            asked(genderQ) + asked(ageQ) + asked(biologistQ),
                            true}),
    byTitle);

}  // namespace
}  // namespace kvztest
