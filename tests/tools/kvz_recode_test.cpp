// kvz-recode, run as the real program on real files in a temporary folder.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/texts.h"
#include "support/tool_run.h"
#include "support/workspace.h"

namespace {

using kvztest::exitedWith;
using kvztest::ProgramRun;
using kvztest::RunOptions;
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

  // Every data file of the demo has its source, but the scales file of kvz-report, which is
  // UTF-8 as it stands.
  for (const auto& entry : fs::directory_iterator(demoFolder / "data")) {
    const fs::path& name = entry.path().filename();
    if (name == "skaly.txt") continue;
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
      // Characters that show as nothing are named by their code point alone.
      {"--to-kamenicky",
       "a\u200Bb\n\uFEFFc\u00ADd",
       {"1:2: error: (U+200B) is not in the Kamenický code page",
        "2:1: error: (U+FEFF) is not in the Kamenický code page",
        "2:3: error: (U+00AD) is not in the Kamenický code page"}},
      {"--to-kamenicky",
       "ab\r\n",
       {"1:3: error: carriage return (0x0D); the lines of a UTF-8 text end in LF alone",
        " note: this text has CR LF line ends: if it is UTF-8 saved with them, add --crlf; if "
        "it is a Kamenický file, use --to-utf8"}},
      {"--to-kamenicky", "a\n\x1A", {"2:1: error: Ctrl-Z (0x1A) would end the file's text here"}},
      {"--to-utf8",
       "ab\ncd",
       {"1:3: error: line feed without carriage return; the lines of a Kamenický text end in "
        "CR LF",
        " note: this looks like a UTF-8 text; to make a Kamenický file of it, use "
        "--to-kamenicky"}},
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

// A byte-order mark at the start of a UTF-8 file, as Windows editors save one, is dropped on
// the way to Kamenický: kvz would read it as three characters of the first line.
TEST_F(KvzRecode, DropsTheByteOrderMarkOfAUtf8File) {
  const fs::path input = folder_ / "in";
  const fs::path output = folder_ / "out";
  writeFile(input, "\xEF\xBB\xBFPokyny\nčást");
  const ToolRun run = recode("--to-kamenicky", input, output);
  ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
  EXPECT_EQ(contentOf(output), kvztest::toKamenicky("Pokyny\r\nčást"));
}

// Ten problems are shown one by one; the rest are counted on one line.
TEST_F(KvzRecode, ShowsTenErrorsAndCountsTheRest) {
  const struct {
    int unconvertible;     // characters the code page lacks, one per line
    std::string lastLine;  // the last line on stderr, after "FILE"
  } cases[] = {
      {10, ":10:1: error: '€' (U+20AC) is not in the Kamenický code page"},
      {11, ": 1 more error not shown"},
      {25, ": 15 more errors not shown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unconvertible);
    std::string text;
    for (int i = 0; i < c.unconvertible; ++i) text += "€\n";
    const fs::path input = folder_ / "many.txt";
    writeFile(input, text);
    const ToolRun run = recode("--to-kamenicky", input, folder_ / "out");
    EXPECT_EQ(run.status, exitedWith(1));
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < run.standardError.size();) {
      const std::size_t end = run.standardError.find('\n', start);
      lines.push_back(run.standardError.substr(start, end - start));
      start = end == std::string::npos ? end : end + 1;
    }
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(std::min(c.unconvertible, 11)))
        << run.standardError;
    EXPECT_EQ(lines.back(), input.string() + c.lastLine);
    EXPECT_EQ(lines[9], input.string() +
                            ":10:1: error: '€' (U+20AC) is not in the Kamenický "
                            "code page");
    EXPECT_FALSE(fs::exists(folder_ / "out"));
  }
}

// An input made for the other option is refused with a note that names the option to use;
// an input that is simply broken gets no note.
TEST_F(KvzRecode, NamesTheOtherOptionForAnInputOfTheOtherForm) {
  const std::string kamenickyNote =
      " note: this looks like a Kamenický file already; to make UTF-8 of it, use --to-utf8";
  const std::string utf8Note =
      " note: this looks like a UTF-8 text; to make a Kamenický file of it, use --to-kamenicky";
  const struct {
    std::vector<std::string> options;
    std::string input;
    std::string note;  // the last line on stderr after "FILE:", empty for none
  } cases[] = {
      // Kamenický "čas\r\nŽák\r\n" given to --to-kamenicky.
      {{"--to-kamenicky"},
       "\x87"
       "as\r\n\x92\xA0k\r\n",
       kamenickyNote},
      {{"--to-kamenicky", "--crlf"},
       "\x87"
       "as\r\n\x92\xA0k\r\n",
       kamenickyNote},
      // UTF-8 with one stray byte: more good sequences than bad bytes, so no note.
      {{"--to-kamenicky"}, "čas\nžák\n\x87\n", ""},
      // UTF-8 given to --to-utf8, with LF and with CR LF line ends.
      {{"--to-utf8"}, "čas\nžák\n", utf8Note},
      {{"--to-utf8"}, "čas\r\nžák\r\n", utf8Note},
      {{"--to-utf8"}, "plain\n", utf8Note},
      // Broken either way.
      {{"--to-utf8"}, "a\x1A\n", ""},
      {{"--to-kamenicky"}, "a\x1A", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options) + " " + ::testing::PrintToString(c.input));
    const fs::path input = folder_ / "in";
    writeFile(input, c.input);
    std::vector<std::string> arguments = c.options;
    arguments.push_back(input.string());
    arguments.push_back((folder_ / "out").string());
    const ToolRun run = recodeWith(arguments);
    EXPECT_EQ(run.status, exitedWith(1));
    EXPECT_FALSE(fs::exists(folder_ / "out"));
    ASSERT_FALSE(run.standardError.empty());
    const std::size_t lastStart = run.standardError.rfind('\n', run.standardError.size() - 2);
    const std::string last = run.standardError.substr(lastStart + 1);
    const bool hasNote = last.find(": note: ") != std::string::npos;
    if (c.note.empty()) {
      EXPECT_FALSE(hasNote) << run.standardError;
    } else {
      EXPECT_EQ(last, input.string() + ":" + c.note + "\n") << run.standardError;
    }
  }
}

// A Kamenický text whose bytes happen to form UTF-8 of no letter of the code page (a box
// corner before "Č" reads as U+0380) is converted; one that reads as UTF-8 letters is not.
TEST_F(KvzRecode, ToUtf8RefusesOnlyWhatReadsAsUtf8Letters) {
  writeFile(folder_ / "box.kam", "\xCE\x80\r\n");
  const ToolRun box = recode("--to-utf8", folder_ / "box.kam", folder_ / "box.txt");
  EXPECT_EQ(box.status, exitedWith(0)) << box.standardError;
  EXPECT_EQ(contentOf(folder_ / "box.txt"), "╬Č\n");

  writeFile(folder_ / "letters.kam", "x\r\n\xC3\xA1\r\n");  // "├í", or UTF-8 "á"
  const ToolRun letters = recode("--to-utf8", folder_ / "letters.kam", folder_ / "letters.txt");
  EXPECT_EQ(letters.status, exitedWith(1));
  EXPECT_EQ(letters.standardError.substr(0, letters.standardError.find('\n') + 1),
            (folder_ / "letters.kam").string() + ":2:1: error: 'á': the text is UTF-8 already\n");
  EXPECT_FALSE(fs::exists(folder_ / "letters.txt"));
}

// --crlf takes CR LF and LF line ends of a UTF-8 text alike and writes CR LF; a lone CR is
// still refused. Without it the same inputs are refused as before.
TEST_F(KvzRecode, CrLfOptionAcceptsTheLineEndsEditorsSave) {
  const struct {
    std::string utf8;
    std::string kamenicky;  // empty: refused
  } cases[] = {
      {"čas\r\nžák\r\n",
       "\x87"
       "as\r\n\x91\xA0k\r\n"},
      {"a\r\nb\nc", "a\r\nb\r\nc"},
      {"a\r\n\r\n", "a\r\n\r\n"},
      {"a\rb\r\n", ""},
      {"a\r", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.utf8));
    const fs::path input = folder_ / "in.txt";
    const fs::path output = folder_ / "out.kam";
    fs::remove(output);
    writeFile(input, c.utf8);
    const ToolRun run = recodeWith({"--to-kamenicky", "--crlf", input.string(), output.string()});
    if (c.kamenicky.empty()) {
      EXPECT_EQ(run.status, exitedWith(1));
      EXPECT_NE(run.standardError.find(": error: carriage return (0x0D) without line feed; the "
                                       "lines end in LF or CR LF\n"),
                std::string::npos)
          << run.standardError;
      EXPECT_FALSE(fs::exists(output));
    } else {
      EXPECT_EQ(run.status, exitedWith(0)) << run.standardError;
      EXPECT_EQ(contentOf(output), c.kamenicky);
      EXPECT_EQ(run.standardError, "");
    }
    if (c.utf8.find('\r') != std::string::npos) {
      EXPECT_EQ(recode("--to-kamenicky", input, output).status, exitedWith(1)) << "strict";
    }
  }
  const ToolRun withUtf8 = recodeWith({"--to-utf8", "--crlf", "in", "out"});
  EXPECT_EQ(withUtf8.status, exitedWith(2));
  EXPECT_NE(withUtf8.standardError.find("--crlf goes with --to-kamenicky only"), std::string::npos)
      << withUtf8.standardError;
}

// "-" reads standard input and writes standard output, in both directions; problems are
// reported as of "standard input" and a failed write of standard output is an error.
TEST_F(KvzRecode, DashIsTheStandardStreams) {
  const struct {
    std::string direction;
    std::string input;
    std::string output;
  } cases[] = {
      {"--to-kamenicky", "čas\nžák",
       "\x87"
       "as\r\n\x91\xA0k"},
      {"--to-utf8",
       "\x87"
       "as\r\n",
       "čas\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.direction);
    RunOptions options = kvztest::withoutTerminal(c.input);
    options.program = KVZ_RECODE_BINARY;
    options.arguments = {c.direction, "-", "-"};
    ProgramRun run(folder_.string(), options);
    EXPECT_EQ(run.wait(), exitedWith(0)) << run.errorOutput();
    EXPECT_EQ(run.output(), c.output);
    EXPECT_EQ(run.errorOutput(), "");

    // One of the two a file, the other the stream.
    writeFile(folder_ / "in", c.input);
    options.arguments = {c.direction, (folder_ / "in").string(), "-"};
    ProgramRun toStream(folder_.string(), options);
    EXPECT_EQ(toStream.wait(), exitedWith(0)) << toStream.errorOutput();
    EXPECT_EQ(toStream.output(), c.output);
    options.arguments = {c.direction, "-", (folder_ / "out").string()};
    ProgramRun fromStream(folder_.string(), options);
    EXPECT_EQ(fromStream.wait(), exitedWith(0)) << fromStream.errorOutput();
    EXPECT_EQ(contentOf(folder_ / "out"), c.output);
  }

  RunOptions refused = kvztest::withoutTerminal("€\n");
  refused.program = KVZ_RECODE_BINARY;
  refused.arguments = {"--to-kamenicky", "-", "-"};
  ProgramRun problem(folder_.string(), refused);
  EXPECT_EQ(problem.wait(), exitedWith(1));
  EXPECT_EQ(problem.output(), "");
  EXPECT_EQ(problem.errorOutput(),
            "standard input:1:1: error: '€' (U+20AC) is not in the Kamenický code page\n");

  RunOptions full = kvztest::withoutTerminal("čas\n");
  full.program = KVZ_RECODE_BINARY;
  full.arguments = {"--to-kamenicky", "-", "-"};
  full.output = kvztest::Output::devFull;
  ProgramRun fullRun(folder_.string(), full);
  EXPECT_EQ(fullRun.wait(), exitedWith(1));
  EXPECT_EQ(fullRun.errorOutput(), "kvz-recode: standard output: No space left on device\n");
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
  EXPECT_EQ(
      help.standardOutput.rfind("Usage: kvz-recode --to-kamenicky [--crlf] INPUT OUTPUT\n", 0), 0u);
  EXPECT_EQ(help.standardError, "");

  const ToolRun version = recodeWith({"--version"});
  EXPECT_EQ(version.status, exitedWith(0));
  EXPECT_EQ(version.standardOutput.rfind("kvz-recode (kvz) ", 0), 0u);
}

// The largest resident size of the children waited for so far, in MiB (each test runs in a
// process of its own under ctest).
long peakChildMemoryMiB() {
  rusage usage = {};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_maxrss / 1024;
}

// The memory kvz-recode takes for no work at all (a sanitizer's runtime takes much of it):
// what a conversion may take beyond it is bounded.
long idleMemoryMiB(const std::string& folder) {
  kvztest::runTool(folder, KVZ_RECODE_BINARY, {"--version"});
  return peakChildMemoryMiB();
}
constexpr long conversionMemoryMiB = 24;

TEST_F(KvzRecode, RefusesANamedInputThatIsNotARegularFileBeforeReadingIt) {
  const long idle = idleMemoryMiB(folder_.string());
  ASSERT_EQ(mkfifo((folder_ / "fifo").c_str(), 0600), 0);
  fs::create_directory(folder_ / "folder");
  const struct {
    std::string input;
    std::string why;
  } cases[] = {
      {(folder_ / "fifo").string(), "is a FIFO, not a regular file"},
      {"/dev/zero", "is a device, not a regular file"},
      {(folder_ / "folder").string(), "is a folder, not a file"},
  };
  for (const auto& c : cases) {
    for (const std::string direction : {"--to-kamenicky", "--to-utf8"}) {
      SCOPED_TRACE(c.input + " " + direction);
      const ToolRun run = recode(direction, c.input, folder_ / "out");
      EXPECT_EQ(run.status, exitedWith(1));
      EXPECT_EQ(run.standardError, "kvz-recode: " + c.input + ": " + c.why + "\n");
      EXPECT_FALSE(fs::exists(folder_ / "out"));
    }
  }
  EXPECT_LT(peakChildMemoryMiB(), idle + conversionMemoryMiB);
}

TEST_F(KvzRecode, ReadsAndWritesALargeFileInPieces) {
  const long idle = idleMemoryMiB(folder_.string());
  // 64 MiB of NUL bytes (16 MiB under the slow sanitizers: still more than a conversion may
  // take), which both forms take as they are, and a letter of two bytes across the mark, where
  // one piece read ends and the next begins.
  constexpr off_t size = off_t{KVZ_SANITIZER_BUILD ? 16 : 64} << 20;
  {
    std::ofstream file(folder_ / "large", std::ios::binary);
    file.seekp(size - 2);
    file.put('\0');
    file << "\xC5\xBE\n";  // ž
  }
  const ToolRun run =
      kvztest::runTool(folder_.string(), KVZ_RECODE_BINARY,
                       {"--to-kamenicky", (folder_ / "large").string(), (folder_ / "out").string()},
                       std::chrono::seconds(120));
  EXPECT_EQ(run.status, exitedWith(0)) << run.standardError;
  EXPECT_EQ(fs::file_size(folder_ / "out"), static_cast<std::uintmax_t>(size) + 2);
  std::ifstream out(folder_ / "out", std::ios::binary);
  out.seekg(size - 2);
  std::string end(4, '\0');
  out.read(end.data(), 4);
  EXPECT_EQ(end, std::string("\0\x91\r\n", 4));
  EXPECT_LT(peakChildMemoryMiB(), idle + conversionMemoryMiB);
}

// A file system of 64 KiB, mounted for the test: it needs the right to mount (root in CI).
class KvzRecodeOnFullDisk : public KvzRecode {
 protected:
  void SetUp() override {
    fs::create_directory(small_);
    if (mount("tmpfs", small_.c_str(), "tmpfs", 0, "size=64k") != 0) {
      GTEST_SKIP() << "a small tmpfs cannot be mounted here (" << std::strerror(errno)
                   << "); the test needs the right to mount, as root has";
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) umount2(small_.c_str(), MNT_DETACH);
  }

  fs::path small_ = folder_ / "small";
  bool mounted_ = false;
};

TEST_F(KvzRecodeOnFullDisk, LeavesOutputAsItWasWhenTheDiskFills) {
  // Czech letters double in UTF-8: 40 KiB of Kamenický takes 80 KiB as UTF-8.
  const std::string kamenicky(40 << 10, '\xA7');
  const std::string good = "the norms as they were\n";
  writeFile(folder_ / "in", kamenicky);
  writeFile(small_ / "out", good);
  ToolRun run = recode("--to-utf8", folder_ / "in", small_ / "out");
  EXPECT_EQ(run.status, exitedWith(1));
  EXPECT_EQ(run.standardError,
            "kvz-recode: " + (small_ / "out").string() + ": No space left on device\n");
  EXPECT_EQ(contentOf(small_ / "out"), good);

  // OUTPUT the same file as INPUT.
  fs::remove(small_ / "out");
  writeFile(small_ / "in", kamenicky);
  run = recode("--to-utf8", small_ / "in", small_ / "in");
  EXPECT_EQ(run.status, exitedWith(1));
  EXPECT_EQ(contentOf(small_ / "in"), kamenicky);
  EXPECT_EQ(std::distance(fs::directory_iterator(small_), fs::directory_iterator()), 1)
      << "a temporary file is left";
}

TEST_F(KvzRecode, OutputMayBeTheInputAndKeepsItsPermissions) {
  writeFile(folder_ / "text", "čas\n");
  fs::permissions(folder_ / "text", fs::perms::owner_read | fs::perms::owner_write);
  const ToolRun run = recode("--to-kamenicky", folder_ / "text", folder_ / "text");
  EXPECT_EQ(run.status, exitedWith(0)) << run.standardError;
  EXPECT_EQ(contentOf(folder_ / "text"),
            "\x87"
            "as\r\n");
  EXPECT_EQ(fs::status(folder_ / "text").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

}  // namespace
