// The naming rule of the result files: code, extension, gender text, cut to 30 characters.
#include "record/result_file_name.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"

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

}  // namespace
