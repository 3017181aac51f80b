// kvz-recode, run as the real program on real files in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/tool_run.h"
#include "support/workspace.h"

namespace {

using kvztest::exitedWith;
using kvztest::ToolRun;
namespace fs = std::filesystem;

const fs::path demoFolder = KVZ_SOURCE_DIR "/examples/demo";

std::string contentOf(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

class KvzRecode : public ::testing::Test {
 protected:
  ToolRun recodeWith(const std::vector<std::string>& arguments) const {
    return kvztest::runTool(workspace_.path(), KVZ_RECODE_BINARY, arguments);
  }
  // Converts `input` in the given direction into `output`.
  ToolRun recode(const std::string& direction, const fs::path& input,
                 const fs::path& output) const {
    return recodeWith({direction, input.string(), output.string()});
  }

  kvztest::Workspace workspace_;  // a fresh folder, removed after the test
  fs::path folder_ = workspace_.path();
};

// The committed data files of the demo are exactly what kvz-recode makes of their sources, and
// converting them back gives the sources unchanged. Together the two checks are both round
// trips, source -> data -> source and data -> source -> data, byte for byte.
TEST_F(KvzRecode, DemoDataFilesAreWhatTheirSourcesMake) {
  std::vector<fs::path> sources;
  for (const auto& entry : fs::directory_iterator(demoFolder / "source")) {
    if (entry.path().extension() == ".txt") sources.push_back(entry.path());
  }
  ASSERT_EQ(sources.size(), 4u) << "kvz.cfg, instructions, items and norms";

  for (const fs::path& source : sources) {
    const fs::path data = demoFolder / "data" / source.stem();  // from source/NAME.txt
    SCOPED_TRACE(data.filename().string());
    ASSERT_TRUE(fs::exists(data)) << "data file missing; run examples/demo/regenerate.sh";

    const fs::path made = folder_ / "made";
    const ToolRun toKamenicky = recode("--to-kamenicky", source, made);
    ASSERT_EQ(toKamenicky.status, exitedWith(0)) << toKamenicky.standardError;
    EXPECT_EQ(contentOf(made), contentOf(data))
        << "data file differs from its source; run examples/demo/regenerate.sh";

    const fs::path back = folder_ / "back.txt";
    const ToolRun toUtf8 = recode("--to-utf8", data, back);
    ASSERT_EQ(toUtf8.status, exitedWith(0)) << toUtf8.standardError;
    EXPECT_EQ(contentOf(back), contentOf(source));
  }

  // Every data file of the demo has its source.
  for (const auto& entry : fs::directory_iterator(demoFolder / "data")) {
    const fs::path& name = entry.path().filename();
    EXPECT_TRUE(fs::exists(demoFolder / "source" / (name.string() + ".txt"))) << name;
  }
}

// Every byte of the code page but the line-end bytes and Ctrl-Z comes back as it was.
TEST_F(KvzRecode, EveryCodePageByteSurvivesTheRoundTrip) {
  std::string kamenicky;
  for (int byte = 0; byte < 256; ++byte) {
    if (byte == '\r' || byte == '\n' || byte == 0x1A) continue;
    kamenicky += static_cast<char>(byte);
    if (byte % 32 == 31) kamenicky += "\r\n";
  }
  writeFile(folder_ / "all.kam", kamenicky);

  ASSERT_EQ(recode("--to-utf8", folder_ / "all.kam", folder_ / "all.txt").status, exitedWith(0));
  const std::string utf8 = contentOf(folder_ / "all.txt");
  EXPECT_NE(utf8.find("\xC4\x8D"), std::string::npos) << "0x87 is č";
  EXPECT_NE(utf8.find("\xE2\x96\x80"), std::string::npos) << "0xDF is the upper half block";
  ASSERT_EQ(recode("--to-kamenicky", folder_ / "all.txt", folder_ / "again.kam").status,
            exitedWith(0));
  EXPECT_EQ(contentOf(folder_ / "again.kam"), kamenicky);
}

// Each LF is one CR LF, in both directions; nothing is added at the end or dropped.
TEST_F(KvzRecode, LineEndsCorrespondOneToOne) {
  const struct {
    std::string utf8, kamenicky;
  } cases[] = {
      {"", ""},           {"a", "a"},           {"a\n", "a\r\n"},
      {"a\nb", "a\r\nb"}, {"\n\n", "\r\n\r\n"}, {"ano\nne\n", "ano\r\nne\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.utf8));
    writeFile(folder_ / "in.txt", c.utf8);
    writeFile(folder_ / "in.kam", c.kamenicky);
    ASSERT_EQ(recode("--to-kamenicky", folder_ / "in.txt", folder_ / "out.kam").status,
              exitedWith(0));
    ASSERT_EQ(recode("--to-utf8", folder_ / "in.kam", folder_ / "out.txt").status, exitedWith(0));
    EXPECT_EQ(contentOf(folder_ / "out.kam"), c.kamenicky);
    EXPECT_EQ(contentOf(folder_ / "out.txt"), c.utf8);
  }
}

// What cannot be converted is reported at its file, line and column (in characters), the
// status is 1 and no output file is written.
TEST_F(KvzRecode, RefusesWhatCannotBeConvertedWithItsPosition) {
  const struct {
    const char* direction;
    std::string input;
    std::vector<std::string> errors;  // the lines on stderr, after "FILE:"
  } cases[] = {
      {"--to-kamenicky",
       "Ahoj\nčšž ł\n",
       {"2:5: error: 'ł' (U+0142) is not in the Kamenický code page"}},
      {"--to-kamenicky",
       "€ a ł",
       {"1:1: error: '€' (U+20AC) is not in the Kamenický code page",
        "1:5: error: 'ł' (U+0142) is not in the Kamenický code page"}},
      {"--to-kamenicky", "ná\xC3(", {"1:3: error: malformed UTF-8 (byte 0xC3)"}},
      {"--to-kamenicky",
       "ab\r\n",
       {"1:3: error: carriage return (0x0D); the lines of a UTF-8 text end in LF alone"}},
      {"--to-kamenicky", "a\n\x1A", {"2:1: error: Ctrl-Z (0x1A) would end the file's text here"}},
      {"--to-utf8",
       "ab\ncd",
       {"1:3: error: line feed without carriage return; the lines of a Kamenický text end in "
        "CR LF"}},
      {"--to-utf8",
       "ab\r\nc\rd",
       {"2:2: error: carriage return without line feed; the lines of a Kamenický text end in "
        "CR LF"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.input));
    const fs::path input = folder_ / "in";
    const fs::path output = folder_ / "out";
    writeFile(input, c.input);
    const ToolRun run = recode(c.direction, input, output);
    std::string expected;
    for (const std::string& error : c.errors) expected += input.string() + ":" + error + "\n";
    EXPECT_EQ(run.status, exitedWith(1));
    EXPECT_EQ(run.standardError, expected);
    EXPECT_FALSE(fs::exists(output));
  }
}

TEST_F(KvzRecode, MissingInputFileIsReported) {
  const fs::path input = folder_ / "none.txt";
  const ToolRun run = recode("--to-kamenicky", input, folder_ / "out");
  EXPECT_EQ(run.status, exitedWith(1));
  EXPECT_EQ(run.standardError, "kvz-recode: " + input.string() + ": No such file or directory\n");
  EXPECT_FALSE(fs::exists(folder_ / "out"));
}

TEST_F(KvzRecode, BadUsageExitsWithStatus2) {
  const std::vector<std::string> cases[] = {
      {},
      {"in", "out"},
      {"--to-utf8"},
      {"--to-utf8", "in"},
      {"--to-utf8", "in", "out", "more"},
      {"--to-utf8", "--to-kamenicky", "in", "out"},
      {"--frobnicate", "in", "out"},
      {"-k", "in", "out"},
  };
  for (const auto& arguments : cases) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const ToolRun run = recodeWith(arguments);
    EXPECT_EQ(run.status, exitedWith(2));
    EXPECT_NE(run.standardError.find("Try 'kvz-recode --help' for more information."),
              std::string::npos)
        << run.standardError;
    EXPECT_EQ(run.standardOutput, "");
  }
}

TEST_F(KvzRecode, HelpAndVersionGoToStandardOutput) {
  const ToolRun help = recodeWith({"--help"});
  EXPECT_EQ(help.status, exitedWith(0));
  EXPECT_EQ(help.standardOutput.rfind("Usage: kvz-recode --to-kamenicky INPUT OUTPUT\n", 0), 0u);
  EXPECT_EQ(help.standardError, "");

  const ToolRun version = recodeWith({"--version"});
  EXPECT_EQ(version.status, exitedWith(0));
  EXPECT_EQ(version.standardOutput.rfind("kvz-recode (kvz) ", 0), 0u);
}

}  // namespace
