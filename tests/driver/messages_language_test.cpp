// kvz's messages for people in the user's language: the help, a usage error, a failure line and
// a refusal of --resume are Czech under a Czech locale and English under C.UTF-8, while what
// the run shows and writes stays the same bytes under both.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/czech_locale.h"
#include "support/program_run.h"
#include "support/questionnaire.h"
#include "support/texts.h"

namespace kvztest {
namespace {

constexpr int itemCount = 3;

enum class Language { czech, english };

std::vector<std::string> environmentFor(Language language) {
  return language == Language::czech ? inCzech() : inEnglish();
}

struct Outcome {
  ExitStatus status;
  std::string output;
  std::string errors;
  Files files;
};

Outcome runIn(const Workspace& workspace, Language language, std::vector<std::string> arguments,
              std::string input = "") {
  if (language == Language::czech) {
    const std::optional<std::string> missing = czechLocaleMissing();
    EXPECT_FALSE(missing) << *missing;
  }
  RunOptions options = withoutTerminal(std::move(input));
  options.arguments = std::move(arguments);
  options.environment = environmentFor(language);
  ProgramRun run(workspace, options);
  Outcome outcome{run.wait(), run.output(), run.errorOutput(), {}};
  for (const std::string& name : workspace.files()) {
    if (name.find(".j%") == std::string::npos) outcome.files[name] = workspace.read(name);
  }
  return outcome;
}

void writeQuestionnaire(const Workspace& workspace) {
  workspace.write(questionnaire(std::to_string(itemCount), itemFile(numberedItems(itemCount)),
                                instructions({"Pokyny"}), normsFile()));
}

TEST(MessagesLanguage, HelpAndUsageErrorsSpeakTheLocalesLanguage) {
  Workspace workspace;
  const Outcome czechHelp = runIn(workspace, Language::czech, {"--help"});
  const Outcome englishHelp = runIn(workspace, Language::english, {"--help"});
  EXPECT_EQ(czechHelp.status, exitedWith(0));
  EXPECT_TRUE(czechHelp.output.starts_with("Použití: kvz [PŘEPÍNAČ]\n")) << czechHelp.output;
  EXPECT_NE(czechHelp.output.find("Klávesa přerušení Ctrl-\\ přeruší běh"), std::string::npos);
  EXPECT_TRUE(englishHelp.output.starts_with("Usage: kvz [OPTION]\n")) << englishHelp.output;
  // The break key and the command that goes on are named.
  EXPECT_NE(englishHelp.output.find("The break key Ctrl-\\ breaks a run off"), std::string::npos);
  EXPECT_NE(englishHelp.output.find("stopped with kvz --resume NAME"), std::string::npos);
  for (const char* option :
       {"--resume ", "--list --tsv", "--void ", "--reason TEXT", "--unvoid ", "--version"}) {
    EXPECT_NE(czechHelp.output.find(option), std::string::npos) << option;
    EXPECT_NE(englishHelp.output.find(option), std::string::npos) << option;
  }

  const Outcome czechError = runIn(workspace, Language::czech, {"-x"});
  const Outcome englishError = runIn(workspace, Language::english, {"-x"});
  EXPECT_EQ(czechError.status, exitedWith(2));
  EXPECT_EQ(czechError.errors,
            "kvz: neplatný přepínač '-x'\nVíce informací vypíše 'kvz --help'.\n");
  EXPECT_EQ(englishError.status, exitedWith(2));
  EXPECT_EQ(englishError.errors,
            "kvz: invalid option '-x'\nTry 'kvz --help' for more information.\n");
}

// The item file is missing once the registration is done: the failure line, with its command
// to go on, is the locale's; the screen's bytes and the files are the same under both.
TEST(MessagesLanguage, TheFailureLineIsTheLocalesAndTheRunsBytesAreNot) {
  const std::string typed = registrationInput() + "\r\n" + "123" + "\r\n";
  Workspace czech, english;
  for (const Workspace* workspace : {&czech, &english}) {
    writeQuestionnaire(*workspace);
    workspace->remove("items.txt");
  }
  const Outcome inCzech = runIn(czech, Language::czech, {}, typed);
  const Outcome inEnglish = runIn(english, Language::english, {}, typed);
  EXPECT_EQ(inCzech.status, exitedWith(2));
  EXPECT_EQ(inEnglish.status, exitedWith(2));
  EXPECT_EQ(inCzech.errors,
            "kvz: items.txt: soubor nenalezen (kód 2); spusťte kvz-check, pak "
            "pokračujte příkazem: cd " +
                czech.path() + " && " KVZ_BINARY " --resume NovJan.j%1\n");
  EXPECT_EQ(inEnglish.errors,
            "kvz: items.txt: file not found (code 2); run kvz-check, then go on "
            "with: cd " +
                english.path() + " && " KVZ_BINARY " --resume NovJan.j%1\n");
  EXPECT_EQ(inCzech.output, inEnglish.output);
  EXPECT_EQ(inCzech.files, inEnglish.files);

  // What failed is named in the user's language where it is no file.
  Workspace cut;
  writeQuestionnaire(cut);
  const Outcome inputEnded = runIn(cut, Language::czech, {}, registrationInput() + "\r\n1");
  EXPECT_EQ(inputEnded.status, exitedWith(100));
  EXPECT_EQ(inputEnded.errors,
            "kvz: standardní vstup: skončil před platnou odpovědí (kód 100); pokračujte "
            "příkazem: cd " +
                cut.path() + " && " KVZ_BINARY " --resume NovJan.j%1\n");

  // The line of a break (Esc at the resume screen) too.
  const Outcome broken = runIn(cut, Language::czech, {"--resume", "NovJan.s%1"}, "\x1B\r\n");
  EXPECT_EQ(broken.status, exitedWith(255));
  EXPECT_EQ(broken.errors, "kvz: běh byl přerušen; pokračujte příkazem: cd " + cut.path() +
                               " && " KVZ_BINARY " --resume NovJan.j%1\n");

  // A complete run writes nothing on standard error in either language.
  Workspace completeCzech, completeEnglish;
  writeQuestionnaire(completeCzech);
  writeQuestionnaire(completeEnglish);
  const Outcome wholeCzech = runIn(completeCzech, Language::czech, {}, typed);
  const Outcome wholeEnglish = runIn(completeEnglish, Language::english, {}, typed);
  EXPECT_EQ(wholeCzech.status, exitedWith(0)) << wholeCzech.errors;
  EXPECT_EQ(wholeCzech.errors, "");
  EXPECT_EQ(wholeCzech.output, wholeEnglish.output);
  EXPECT_EQ(wholeCzech.files, wholeEnglish.files);
}

TEST(MessagesLanguage, ResumeRefusalsAreTheLocales) {
  Workspace workspace;
  writeQuestionnaire(workspace);
  const struct {
    std::vector<std::string> arguments;
    Language language;
    ExitStatus status;
    std::string errors;
  } cases[] = {
      {{"--resume", "NovJan.s%2"},
       Language::czech,
       exitedWith(1),
       "kvz: NovJan.s%2: v této složce takový běh není\n"},
      {{"--resume", "NovJan.s%2"},
       Language::english,
       exitedWith(1),
       "kvz: NovJan.s%2: no such run in this folder\n"},
      {{"--resume", "kvz.cfg"},
       Language::czech,
       exitedWith(1),
       "kvz: kvz.cfg: zde to není název souboru odpovědí ani deníku žádného běhu\n"},
      {{"--resume", "a", "b"},
       Language::czech,
       exitedWith(2),
       "kvz: nadbytečný operand 'b'\nVíce informací vypíše 'kvz --help'.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.errors);
    const Outcome outcome = runIn(workspace, c.language, c.arguments);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.errors, c.errors);
    EXPECT_EQ(outcome.output, "");
  }
  // Bare --resume says so in the user's language when there is nothing to list.
  EXPECT_EQ(runIn(workspace, Language::czech, {"--resume"}).output,
            "kvz: v této složce není žádný nedokončený běh\n");
}

}  // namespace
}  // namespace kvztest
