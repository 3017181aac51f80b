// Start-up of the real program: the cleared screen, the configuration file and the banner,
// and the runs that end before the banner.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "support/kvz_run.h"
#include "support/texts.h"

namespace kvztest {
namespace {

// The item count, the pause and the names of the three files. The tests that use it write none of
// those files, since they look no further than the banner.
const std::string validConfiguration =
    crlfLines({"40", "0", "items.txt", "instr.txt", "norms.txt"});

// Used with regex_match, which must cover the whole text: a banner or any other output beside the
// message makes the match fail. The address may be any, in capital hexadecimal digits.
const std::regex failureMessage2("Runtime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n");

// The exit status is left unchecked, since the files named in the configuration do not exist here;
// only the output counts. The search for ESC covers all of it, before the banner as well as after.
TEST(Startup, BannerComesFirstOnARedirectedStdoutAndNoScreenCodeFollowsIt) {
  Workspace workspace;
  workspace.write("kvz.cfg", validConfiguration);
  ProgramRun run(workspace, withoutTerminal("", Input::devNull));
  run.wait();
  EXPECT_TRUE(run.output().starts_with(bannerBytes())) << printable(run.output());
  EXPECT_EQ(run.output().find('\x1b'), std::string::npos) << printable(run.output());
}

TEST(Startup, OnATerminalTheScreenIsClearedAndTheBannerShownInUtf8) {
  Workspace workspace;
  workspace.write("kvz.cfg", validConfiguration);
  ProgramRun run(workspace, inPlainTerminal());
  // A terminal gets the banner in UTF-8, while a redirected stdout gets the same banner as its raw
  // bytes.
  const std::string expected = std::string(clearScreenCodes) + toUtf8(bannerBytes());
  ASSERT_TRUE(run.waitFor(expected));
  EXPECT_TRUE(run.output().starts_with(expected)) << printable(run.output());
  // These two look at the expected text itself, not at the program: they make sure that the
  // conversion to UTF-8 really yields the block characters and the blank line, so that the
  // comparison above is not made against a spoilt banner.
  EXPECT_NE(expected.find("▄▀▄▀▄"), std::string::npos);
  EXPECT_NE(expected.find("▄▄▄▄ \r\n\r\n"), std::string::npos);
}

// Two channels are watched at once: the redirected output must hold the banner's bytes and no ESC,
// the terminal the clearing codes and nothing of the banner.
TEST(Startup, WithStdoutRedirectedTheScreenCodesStillReachTheTerminal) {
  Workspace workspace;
  workspace.write("kvz.cfg", validConfiguration);
  ProgramRun run(workspace, withRedirectedOutput());
  ASSERT_TRUE(run.waitFor(bannerBytes()));
  EXPECT_TRUE(run.output().starts_with(bannerBytes())) << printable(run.output());
  EXPECT_EQ(run.output().find('\x1b'), std::string::npos) << printable(run.output());
  EXPECT_TRUE(run.terminalOutput().starts_with(clearScreenCodes))
      << printable(run.terminalOutput());
  // A piece of the banner's drawing, converted as a terminal would show it, stands for the whole
  // banner.
  EXPECT_EQ(run.terminalOutput().find(toUtf8("\xDC\xDF\xDC")), std::string::npos);
}

// Both runs share one workspace, so the check at the end that it is empty covers the two of them.
TEST(Startup, WithoutKvzCfgTheRunEndsWithFailureCode2BeforeTheBanner) {
  Workspace workspace;
  ProgramRun redirected(workspace, withoutTerminal("", Input::devNull));
  EXPECT_EQ(redirected.wait(), exitedWith(2));
  EXPECT_TRUE(std::regex_match(redirected.output(), failureMessage2))
      << printable(redirected.output());

  ProgramRun terminal(workspace, inPlainTerminal());
  EXPECT_EQ(terminal.wait(), exitedWith(2));
  const std::string& screen = terminal.output();
  // An ASSERT, because substr below throws when the output is shorter than the clearing codes. The
  // codes come first even here: the screen is cleared before the missing file ends the run.
  ASSERT_TRUE(screen.starts_with(clearScreenCodes)) << printable(screen);
  EXPECT_TRUE(std::regex_match(screen.substr(clearScreenCodes.size()), failureMessage2))
      << printable(screen);

  EXPECT_TRUE(workspace.files().empty());
}

// The item count is visible at start-up: above 210 the run ends before the banner, with one
// line on stderr that names the count. So these cases show how each line is read and parsed.
TEST(Startup, ConfigurationLinesAreReadAndParsedAsTheItemCountShows) {
  // Each content is built so that one way of reading gives 211 and another gives at most 210.
  // "$D3" is 13 * 16 + 3 = 211; 65747 - 65536 = 211; of "000000000000000211" only the first 15
  // characters count, all zeros, which gives 0. A case not refused shows only that the count is no
  // more than 210, not which number it is.
  struct Case {
    const char* what;
    std::string content;
    bool refused;  // the count read is above 210
  } const cases[] = {
      {"211", crlfLines({"211", "0", "i", "n", "o"}), true},
      {"210 is the most", crlfLines({"210", "0", "i", "n", "o"}), false},
      {"leading blanks", crlfLines({"  211", "0", "i", "n", "o"}), true},
      {"a trailing blank gives 0", crlfLines({"211 ", "0", "i", "n", "o"}), false},
      {"hexadecimal", crlfLines({"$D3", "0", "i", "n", "o"}), true},
      {"hexadecimal, small letters", crlfLines({"$d3", "0", "i", "n", "o"}), true},
      {"plus sign", crlfLines({"+211", "0", "i", "n", "o"}), true},
      {"negative", crlfLines({"-211", "0", "i", "n", "o"}), false},
      {"cut to 16 bits: 65536 + 211", crlfLines({"65747", "0", "i", "n", "o"}), true},
      {"15 characters", crlfLines({"000000000000211", "0", "i", "n", "o"}), true},
      {"18 characters, the first 15 zeros", crlfLines({"000000000000000211", "0", "i", "n", "o"}),
       false},
      {"not a number gives 0", crlfLines({"4O", "0", "i", "n", "o"}), false},
      {"211 on line 2 is the pause", crlfLines({"40", "211", "i", "n", "o"}), false},
      {"four lines", crlfLines({"211", "0", "i", "n"}), true},
      {"one line without a line end", "211", true},
      {"an empty file", "", false},
      {"a sixth line is not read", crlfLines({"40", "0", "i", "n", "o", "211"}), false},
      {"CR alone ends a line", "211\r0\ri\rn\ro\r", true},
      {"LF alone does not", "211\n0\ni\nn\no\n", false},
      {"Ctrl-Z ends the text", std::string("\x1A") + crlfLines({"211", "0", "i", "n", "o"}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Workspace workspace;
    workspace.write("kvz.cfg", c.content);
    ProgramRun run(workspace, withoutTerminal("", Input::devNull));
    const ExitStatus status = run.wait();
    if (c.refused) {
      // The program has to end by itself, not by a signal; which code it ends with is left open,
      // as long as it is not 0.
      EXPECT_EQ(status.signal, 0);
      EXPECT_NE(status.code, 0);
      EXPECT_EQ(run.output(), "");
      const std::string& message = run.errorOutput();
      // One line end in all, and that one at the very end, together mean exactly one line.
      EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
      EXPECT_TRUE(message.ends_with("\n")) << message;
      // The message must name the count as parsed, not as typed: neither "$D3" nor "65747"
      // contains 211.
      EXPECT_NE(message.find("211"), std::string::npos) << message;
      EXPECT_EQ(workspace.files(), std::vector<std::string>{"kvz.cfg"});
    } else {
      // Nothing is asked of the run after the banner, as the files named "i", "n" and "o" do not
      // exist.
      EXPECT_TRUE(run.output().starts_with(bannerBytes())) << printable(run.output());
    }
  }
}

// A device that is full and a descriptor that is closed fail in different ways, and the codes 101
// and 6 keep them apart. In both cases no file may be added beside kvz.cfg.
TEST(Startup, AStdoutThatCannotBeWrittenEndsTheRunWithItsCode) {
  struct Case {
    Output output;
    int code;
  } const cases[] = {{Output::devFull, 101}, {Output::closed, 6}};
  for (const Case& c : cases) {
    Workspace workspace;
    workspace.write("kvz.cfg", validConfiguration);
    RunOptions options = withoutTerminal("", Input::devNull);
    options.output = c.output;
    ProgramRun run(workspace, options);
    EXPECT_EQ(run.wait(), exitedWith(c.code));
    EXPECT_EQ(workspace.files(), std::vector<std::string>{"kvz.cfg"});
  }
}

// ----- What the configuration does to a whole run. These need registration, the
// instruction and item screens, the norms conversion and the result screen; they run without
// a terminal, every reply and key coming from standard input. -----

constexpr int answerKeys = 40;

// A woman of 19 (the first norms block) and ENTER at the ready prompt; then `keys` answer
// keys "1", the lines that the norms conversion reads from standard input, if any, and ENTER
// at the result screen (keys left over make part of the line it waits for).
std::string wholeRunInput(int keys = answerKeys, std::string_view normsLines = "") {
  // The answer keys have no line ends between them, while every reply before them ends with CR LF.
  // With 0 keys the norms lines follow the ready prompt's ENTER at once, so no stray "1" gets in
  // front of the numbers.
  return crlfLines({"Novák", "Jana", "2", "19", "2", "1.1.2000", ""}) + std::string(keys, '1') +
         std::string(normsLines) + "\r\n";
}

// `count` items whose first line is "Otázka".
std::string itemFile(int count) {
  std::string items;
  for (int i = 0; i < count; ++i) {
    items += crlfLines({"Otázka", "", "", "", "", "", "", "", "", "", "", "", "1", "1"});
  }
  return items;
}

int itemScreensShown(const std::string& output) {
  // Searching from the dot makes the item's number irrelevant: "1.Otázka" and "40.Otázka" each
  // count once. The text is in the Kamenický encoding because the output is redirected, and the
  // line end keeps longer lines with the same start out of the count.
  const std::string itemStart = toKamenicky(".Otázka") + std::string(crlf);
  int count = 0;
  for (std::size_t at = output.find(itemStart); at != std::string::npos;
       at = output.find(itemStart, at + 1)) {
    ++count;
  }
  return count;
}

// GoogleTest passes over a test whose name starts with DISABLED_ unless it is told to run such
// tests as well. The items file has 40 items in every case, so a smaller number of screens can
// come only from the count line: "$28" is 2 * 16 + 8 = 40, "40 " is not a number and gives 0, and
// the long line is cut to 15 zeros.
TEST(WholeRun, DISABLED_TheItemCountLineDecidesHowManyItemsAreShown) {
  struct Case {
    const char* line;
    int items;
  } const cases[] = {
      {"40", 40}, {"40 ", 0}, {"$28", 40}, {"-5", 0}, {"000000000000000040", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Workspace workspace;
    workspace.write("kvz.cfg", crlfLines({c.line, "0", "items.txt", "instr.txt", "norms.txt",
                                          "a sixth line is never read"}));
    workspace.write("items.txt", itemFile(answerKeys));
    workspace.write("instr.txt", "");
    workspace.write("norms.txt", "");
    ProgramRun run(workspace, withoutTerminal(wholeRunInput()));
    EXPECT_EQ(run.wait(), exitedWith(0));
    EXPECT_EQ(itemScreensShown(run.output()), c.items);
    if (c.items > 0) {
      // The last screen must carry the number 40, which shows that the items are numbered from 1
      // without a gap at the end.
      EXPECT_NE(run.output().find(toKamenicky("40.Otázka")), std::string::npos);
    }
  }
}

TEST(WholeRun, DISABLED_AFourLineConfigurationTakesTheNormsFromStandardInput) {
  Workspace workspace;
  workspace.write("kvz.cfg", crlfLines({"0", "0", "items.txt", "instr.txt"}));
  workspace.write("items.txt", "");
  workspace.write("instr.txt", "");
  std::string sevens;
  // Sixteen fields of four characters, 64 in all, one for each primary scale. The same string is
  // the input and the expected row.
  for (int scale = 1; scale <= 16; ++scale) sevens += "   7";
  // With no item every raw score is 0: row 0 of the first block gives every scale 7.
  ProgramRun run(workspace, withoutTerminal(wholeRunInput(0, sevens + "\r\n")));
  EXPECT_EQ(run.wait(), exitedWith(0));
  // The result row is the norms line again behind seven blanks, so a number lost or shifted in the
  // conversion breaks the match.
  EXPECT_NE(run.output().find("       " + sevens + std::string(crlf)), std::string::npos)
      << printable(run.output());
}

TEST(WholeRun, DISABLED_FileNamesAreTheFirst15CharactersOfTheirLinesBlanksIncluded) {
  Workspace workspace;
  // "items 123456789ABC" loses its last three characters, as 6 + 9 = 15 are kept. "instr.txt" with
  // its six blanks has exactly 15, so the blanks belong to the name and the file below is created
  // with them.
  workspace.write("kvz.cfg", crlfLines({"1", "0", "items 123456789ABC", "instr.txt      ", "n"}));
  workspace.write("items 123456789", itemFile(1));
  workspace.write("instr.txt      ", "");
  workspace.write("n", "");
  // The input holds 40 answer keys for a single item: one answers it, and the other 39 go into the
  // line that the result screen waits for.
  ProgramRun run(workspace, withoutTerminal(wholeRunInput()));
  EXPECT_EQ(run.wait(), exitedWith(0));
  EXPECT_EQ(itemScreensShown(run.output()), 1);
}

TEST(WholeRun, DISABLED_ACompleteRunEndsWithStatus0AndTheResultScreenLast) {
  Workspace workspace;
  workspace.write("kvz.cfg", crlfLines({"0", "0", "items.txt", "instr.txt", "norms.txt"}));
  workspace.write("items.txt", "");
  workspace.write("instr.txt", "");
  workspace.write("norms.txt", "");
  ProgramRun run(workspace, withoutTerminal(wholeRunInput()));
  EXPECT_EQ(run.wait(), exitedWith(0));
  // The closing message and the two lines below it. Each of those two is 79 characters wide, 70 +
  // 4 + 5 and 71 + 3 + 5, trailing blanks included. The test uses ends_with, so any output after
  // the result screen fails it.
  const std::string lastLines =
      toKamenicky(u8" ▀▄  Test skončen, děkuji za spolupráci. Stiskněte ENTER  ") +
      std::string(crlf) + std::string(70, ' ') + "\xD4\xB9 \xF4" + std::string(5, ' ') +
      std::string(crlf) + std::string(71, ' ') + "\xCC\xCB\xB9" + std::string(5, ' ') +
      std::string(crlf);
  EXPECT_TRUE(run.output().ends_with(lastLines)) << printable(run.output());
}

}  // namespace
}  // namespace kvztest
