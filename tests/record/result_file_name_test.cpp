// The naming rule of the result files: code, extension, gender text, cut to 30 characters; and
// the rule back from one name of a run to its others.
#include "record/result_file_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "record/journal_layout.h"

namespace {

struct NameCase {
  std::string fileCode;
  std::string genderText;
  std::string_view extension;
  std::string expected;
};

class ResultFileNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(ResultFileNameTest, FollowsTheNamingRule) {
  const NameCase& c = GetParam();
  RunRecord record;
  record.fileCode = std::string_view(c.fileCode);
  record.genderText = std::string_view(c.genderText);
  EXPECT_EQ(resultFileNameFor(record, c.extension).view(), c.expected);
}

const std::string code28(28, 'k');

INSTANTIATE_TEST_SUITE_P(
    Cases, ResultFileNameTest,
    testing::Values(NameCase{"AbcFgh", "1", answerFileExtension, "AbcFgh.s%1"},
                    NameCase{"AbcFgh", "01", rawScoreFileExtension, "AbcFgh.v%01"},
                    NameCase{"AbcFgh", " 1", normScoreFileExtension, "AbcFgh.h% 1"},
                    NameCase{"AbcFgh", "+2", timeFileExtension, "AbcFgh.c%+2"},
                    NameCase{"", "2", answerFileExtension, ".s%2"},
                    // The whole name is cut to 30: the gender text goes first, then the extension.
                    NameCase{"AbcFgh" + std::string(20, '1'), "0000000002", answerFileExtension,
                             "AbcFgh" + std::string(20, '1') + ".s%0"},
                    // At most 28 characters of the code count, so the four names of a run differ.
                    NameCase{code28 + "zz", "1", answerFileExtension, code28 + ".s"},
                    NameCase{code28 + "z", "1", rawScoreFileExtension, code28 + ".v"},
                    NameCase{code28 + "zz", "1", normScoreFileExtension, code28 + ".h"},
                    NameCase{code28, "1", timeFileExtension, code28 + ".c"},
                    // "/" and control characters never reach the file system.
                    NameCase{"a/bc/d", "1", answerFileExtension, "a_bc_d.s%1"},
                    NameCase{std::string("\tb\x1b") + "\x7f" + "\r" + std::string(1, '\0'), "1",
                             answerFileExtension, "_b____.s%1"},
                    // Kamenický letters, blanks, dots and backslashes are ordinary characters.
                    NameCase{std::string(kamenicky(u8"Říh")) + "J. \\", "1", answerFileExtension,
                             std::string(kamenicky(u8"Říh")) + "J. \\.s%1"}));

TEST(DiskNameTest, IsTheUtf8FormOfTheKamenickyName) {
  EXPECT_EQ(diskName(kamenicky(u8"ŘíhJan.s%1")).view(), "\u0158\u00edhJan.s%1");
  EXPECT_EQ(diskName("AbcFgh.s%1").view(), "AbcFgh.s%1");
}

TEST(DiskNameTest, KeepsAllThirtyCharactersOfALongName) {
  const std::string thirty(kamenicky(u8"žžžžžžžžžžžžžžžžžžžžžžžžžžžžžž"));
  ASSERT_EQ(thirty.size(), 30u);
  std::string expected;
  for (int i = 0; i < 30; ++i) expected += "\u017e";
  EXPECT_EQ(diskName(thirty).view(), expected);
}

// ----- From one name of a run to the others

struct SiblingCase {
  std::string title;
  std::string name;
  std::string_view extension;       // the extension asked for
  std::optional<std::size_t> at;    // where it begins, nothing for no such file
  std::string journal, genderText;  // the run's journal, and the gender text in the name
};

const std::string stem27 = "AbcFgh" + std::string(21, 'x');
const std::string stem28 = "AbcFgh" + std::string(22, 'x');
const std::string zz28 = [] {
  std::string text;
  for (int i = 0; i < 28; ++i) text += "\u017e";
  return text;
}();

const SiblingCase siblingCases[] = {
    {"Short", "AbcFgh.s%1", answerFileExtension, 6, "AbcFgh.j%1", "1"},
    {"GenderTextAsTyped", "AbcFgh.s%+01", answerFileExtension, 6, "AbcFgh.j%+01", "+01"},
    {"EmptyCode", ".s%2", answerFileExtension, 0, ".j%2", "2"},
    {"ExtensionInTheCode", "Ab.s%c.s%1", answerFileExtension, 6, "Ab.s%c.j%1", "1"},
    {"GenderTextCutAway", stem27 + ".s%", answerFileExtension, 27, stem27 + ".j%", ""},
    {"ExtensionCut", stem28 + ".s", answerFileExtension, 28, stem28 + ".j", ""},
    {"ExtensionCutAfterOneInTheCode", "Ab.s%" + std::string(23, 'x') + ".s", answerFileExtension,
     28, "Ab.s%" + std::string(23, 'x') + ".j", ""},
    {"CutAfterThirtyCharactersNotBytes", zz28 + ".s", answerFileExtension, zz28.size(), zz28 + ".j",
     ""},
    {"FromTheJournal", "AbcFgh.j%1", journalFileExtension, 6, "AbcFgh.j%1", "1"},
    {"FromACutJournal", stem28 + ".j", journalFileExtension, 28, stem28 + ".j", ""},
    {"FromAScoreFile", "AbcFgh.h%2", normScoreFileExtension, 6, "AbcFgh.j%2", "2"},
    // Names that are no answer file.
    {"Configuration", "kvz.cfg", answerFileExtension, std::nullopt, "", ""},
    {"AnotherExtension", "AbcFgh.v%1", answerFileExtension, std::nullopt, "", ""},
    {"NoPercentSign", "AbcFgh.s1", answerFileExtension, std::nullopt, "", ""},
    {"EndsInTheCutExtensionButShort", "AbcFgh.s", answerFileExtension, std::nullopt, "", ""},
    {"EndsInTheCutExtensionPastThirty", stem28 + "x.s", answerFileExtension, std::nullopt, "", ""},
    {"Empty", "", answerFileExtension, std::nullopt, "", ""},
};

TEST(SiblingNameTest, FindsTheExtensionAndTheRunsOtherNames) {
  for (const SiblingCase& c : siblingCases) {
    const std::optional<std::size_t> at = extensionAt(c.name, c.extension);
    ASSERT_EQ(at, c.at) << c.title;
    if (!at) continue;
    EXPECT_EQ(siblingName(c.name, *at, journalFileExtension), c.journal) << c.title;
    EXPECT_EQ(genderTextIn(c.name, *at), c.genderText) << c.title;
    EXPECT_EQ(siblingName(c.journal, *at, c.extension), c.name) << c.title;
  }
}

// Every name kvz writes for a run leads to each of the run's other names, as kvz writes them.
TEST(SiblingNameTest, LeadsFromEachNameKvzWritesToTheOthers) {
  const std::string_view extensions[] = {answerFileExtension, rawScoreFileExtension,
                                         normScoreFileExtension, timeFileExtension,
                                         journalFileExtension};
  struct Run {
    std::string code, genderText;
  };
  const Run runs[] = {{"AbcFgh", "1"},
                      {"", "2"},
                      {"AbcFgh" + std::string(20, '1'), "0000000002"},
                      {stem27, "1"},
                      {stem28 + "zz", "2"},
                      {"a.s%b.j%", " 1"},
                      {std::string(28, '\xA7'), "1"},  // Kamenický letters, two bytes on disk
                      {"Ab/c\td", "$1"}};
  for (const Run& run : runs) {
    RunRecord record;
    record.fileCode = std::string_view(run.code);
    record.genderText = std::string_view(run.genderText);
    std::vector<std::string> names;
    for (const std::string_view extension : extensions) {
      names.emplace_back(diskName(resultFileNameFor(record, extension)).view());
    }
    for (std::size_t from = 0; from < names.size(); ++from) {
      const std::optional<std::size_t> at = extensionAt(names[from], extensions[from]);
      ASSERT_TRUE(at) << names[from];
      for (std::size_t to = 0; to < names.size(); ++to) {
        EXPECT_EQ(siblingName(names[from], *at, extensions[to]), names[to]) << names[from];
      }
    }
  }
}

}  // namespace
