/*
 * Runs the text file functions on real files in a temporary folder and checks the bytes, the names
 * left in the folder and, for a child process, its exit status and output. Calls that return are
 * made in the test process itself. Whatever ends the process or changes it as a whole, such as its
 * user, its limits or its standard input, runs in a child through runInChild. Reading and failures
 * are driven by tables, and the failure test compares the folder before and after, so that a
 * leftover temporary file shows.
 */
#include "platform/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "support/child_process.h"
#include "support/questionnaire.h"
#include "support/workspace.h"

namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

using kvztest::ChildOutcome;
using kvztest::childReturnedStatus;
using kvztest::exitedWith;
using kvztest::repeated;
using kvztest::runInChild;

// Each test runs in a fresh temporary working folder, because names are relative to it.
class TextFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // Open to all, so that a child that gives up root privileges can still work in it.
    fs::permissions(workspace_.path(), fs::perms::all);
  }

  void put(const std::string& name, const std::string& bytes) const {
    workspace_.write(name, bytes);
  }
  std::string contentOf(const std::string& name) const { return workspace_.read(name); }
  // A set, so that comparisons do not depend on the order in which the folder lists its names.
  std::set<std::string> entries() const {
    const std::vector<std::string> names = workspace_.files();
    return {names.begin(), names.end()};
  }

  kvztest::Workspace workspace_;
  // Built from workspace_ and destroyed before it, so the two members must stay in this order.
  kvztest::Workspace::Entered entered_ = workspace_.enter();
};

// Root may write any file; the access tests run as an unprivileged user in the child.
void giveUpRoot() {
  if (::geteuid() != 0) return;
  constexpr uid_t nobody = 65534;
  // The group goes first, because after setuid the process may no longer change it. There is no
  // way back, so this belongs in a child only. The status 198 is none of those the tests expect,
  // so a failed change cannot pass for a result.
  if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(198);
}

// ---------------------------------------------------------------- reading

// The rules themselves are the text reader's (tests/platform/text_reader_test.cpp); here the
// run's file hands them its 128-byte buffer as it fills, and a line or a line end that
// straddles two buffers reads as one.
struct ReadCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* title;
  std::string content;
  std::vector<std::pair<int, std::string>> lines;  // readTextLine's maximum, what it gives
};

// The lengths are chosen around the 128-byte buffer. 126 letters and CR LF fill it exactly, and
// the 200 letters after them run on into the third buffer. 127 letters and CR fill it too, which
// leaves the LF as the first byte of the second. Ctrl-Z ends the text for good, so "B" is not
// read. A line cut at 80 loses its other 220 letters, and the next read starts at the next line.
// Reads past the end give empty lines.
const ReadCase readCases[] = {
    {"ALineStraddlesTheBufferBoundary",
     repeated("X", 126) + "\r\n" + repeated("Y", 200) + "\r\nZ",
     {{255, repeated("X", 126)}, {255, repeated("Y", 200)}, {255, "Z"}, {255, ""}}},
    {"TheLfOfACrAtByte128IsInTheNextBuffer",
     repeated("A", 127) + "\r\nB",
     {{255, repeated("A", 127)}, {255, "B"}}},
    {"CtrlZAtTheStartOfTheSecondBuffer",
     repeated("A", 128) + "\x1a"
                          "B\r\nC",
     {{255, repeated("A", 128)}, {255, ""}}},
    {"ACutLineDropsItsRestAcrossBuffers",
     repeated("A", 300) + "\r\nB",
     {{80, repeated("A", 80)}, {255, "B"}}},
    {"AnEmptyFile", "", {{10, ""}, {10, ""}}},
};

void PrintTo(const ReadCase& c, std::ostream* out) {
  *out << c.title;
}

class ReadThroughBufferTest : public TextFileTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(ReadThroughBufferTest, ReadsAsTheWholeTextReads) {
  const ReadCase& c = GetParam();
  put("fixture.txt", c.content);
  TextFile file;
  openForReading(file, "fixture.txt");
  for (std::size_t i = 0; i < c.lines.size(); ++i) {
    EXPECT_EQ(std::string(readTextLine(file, c.lines[i].first).view()), c.lines[i].second)
        << "line " << i + 1;
  }
  closeFile(file);
  EXPECT_EQ(file.state, TextFile::State::closed);
}

INSTANTIATE_TEST_SUITE_P(Files, ReadThroughBufferTest, testing::ValuesIn(readCases),
                         [](const auto& info) { return std::string(info.param.title); });

TEST_F(TextFileTest, TheEmptyNameReadsTheStandardInputStreamAndLeavesItOpen) {
  // Lines that come from the terminal end with an LF; CR LF and Ctrl-Z keep their meaning.
  put("typed.txt",
      "12\nAB\r\nCD\x1a"
      "EF\n");
  // In a child, because the file takes the place of the standard input of the whole process.
  const ChildOutcome outcome = runInChild([] {
    const int typed = ::open("typed.txt", O_RDONLY);
    ::dup2(typed, STDIN_FILENO);
    ::close(typed);
    TextFile file;
    openForReading(file, "");
    std::string seen;
    // The fourth read comes after Ctrl-Z and gives an empty line, hence the "||" in the expected
    // output; "EF" is never seen.
    for (int i = 0; i < 4; ++i) seen += std::string(readTextLine(file, 10).view()) + "|";
    closeFile(file);
    seen += ::fcntl(STDIN_FILENO, F_GETFD) >= 0 ? "open" : "closed";
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, seen.data(), seen.size());
  });
  EXPECT_EQ(outcome.output, "12|AB|CD||open");
  // The status of a child whose function simply returned, so the run was not ended by a failure.
  EXPECT_EQ(outcome.status, exitedWith(childReturnedStatus));
}

TEST_F(TextFileTest, CanOpenForReadingAnswersWithoutEndingTheRun) {
  put("here.txt", "x");
  fs::create_directory("folder");
  EXPECT_TRUE(canOpenForReading("here.txt"));
  EXPECT_FALSE(canOpenForReading("missing.txt"));
  EXPECT_FALSE(canOpenForReading("missing/here.txt"));
  EXPECT_FALSE(canOpenForReading(""));
  // The s suffix keeps the NUL in the name. A plain literal would be cut there and would name the
  // file that exists.
  EXPECT_FALSE(canOpenForReading("here.txt\0"s));
  // A directory of the name can be opened, so the name counts as taken.
  EXPECT_TRUE(canOpenForReading("folder"));

  put("locked.txt", "x");
  fs::permissions("locked.txt", fs::perms::none);
  const ChildOutcome outcome = runInChild([] {
    giveUpRoot();
    ::_exit(canOpenForReading("locked.txt") ? 1 : 0);
  });
  EXPECT_EQ(outcome.status, exitedWith(0));
}

// ---------------------------------------------------------------- writing

bool isTemporary(const std::string& name) {
  // Searching backwards from position 0 can match only at the start, so this asks whether the name
  // begins with the prefix.
  return name.rfind(".kvz-", 0) == 0;
}

TEST_F(TextFileTest, CreateForWritingReplacesTheFileOnlyAtClose) {
  put("out.txt", "OLD CONTENT THAT IS LONGER\r\n");
  ::umask(022);
  TextFile file;
  createForWriting(file, "out.txt");
  const std::string longText = repeated("L", 300);
  // Of the 300 letters, 256 go out in two buffers and 44 stay in memory. The two lines below add 7
  // bytes, too few to fill the third buffer, so the temporary file does not grow before the close.
  writeText(file, longText);  // more than two buffers: reaches the temporary file already
  writeLine(file, "END");
  writeLine(file, "");

  // Until the close the name keeps its old content, and the text waits in a hidden file.
  EXPECT_EQ(contentOf("out.txt"), "OLD CONTENT THAT IS LONGER\r\n");
  const std::set<std::string> during = entries();
  ASSERT_EQ(during.size(), 2u);
  std::string temporary;
  for (const std::string& name : during) {
    if (name != "out.txt") temporary = name;
  }
  EXPECT_TRUE(isTemporary(temporary)) << temporary;
  EXPECT_EQ(contentOf(temporary).size(), 256u);  // two full buffers written out

  closeFile(file);
  EXPECT_EQ(contentOf("out.txt"), longText + "END\r\n\r\n");
  EXPECT_EQ(entries(), std::set<std::string>{"out.txt"});
  // 0666 without the umask of 022 set above is 0644.
  EXPECT_EQ(fs::status("out.txt").permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                     fs::perms::group_read |
                                                     fs::perms::others_read);
}

TEST_F(TextFileTest, CreateForWritingInASubdirectoryKeepsTheTemporaryThere) {
  fs::create_directory("results");
  TextFile file;
  createForWriting(file, "results/out.txt");
  writeLine(file, "A");
  // Only the names directly in the working folder are listed, so a temporary file put there and
  // not in "results" would show as a second name.
  EXPECT_EQ(entries(), std::set<std::string>{"results"});
  closeFile(file);
  EXPECT_EQ(contentOf("results/out.txt"), "A\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator("results"), fs::directory_iterator()), 1);
}

TEST_F(TextFileTest, CreateNewForWritingReservesOnlyAFreeName) {
  put("taken.txt", "KEEP");
  TextFile file;
  // A taken name is an answer and not a failure: the call returns, the file stays closed and the
  // old content is untouched.
  EXPECT_FALSE(createNewForWriting(file, "taken.txt"));
  EXPECT_EQ(file.state, TextFile::State::closed);
  EXPECT_EQ(contentOf("taken.txt"), "KEEP");

  ASSERT_TRUE(createNewForWriting(file, "free.txt"));
  EXPECT_TRUE(fs::exists("free.txt"));  // the name is reserved at once
  writeLine(file, "P");
  closeFile(file);
  EXPECT_EQ(contentOf("free.txt"), "P\r\n");
  EXPECT_EQ(entries(), (std::set<std::string>{"free.txt", "taken.txt"}));
}

TEST_F(TextFileTest, OpeningAnOpenFileClosesItFirst) {
  put("in.txt", "IN\r\n");
  TextFile file;
  createForWriting(file, "out.txt");
  writeText(file, "OUT");
  // "OUT" is still in the buffer here. Opening the same TextFile again must first finish the old
  // file, which writes the text out and gives it its name.
  openForReading(file, "in.txt");
  EXPECT_EQ(contentOf("out.txt"), "OUT");
  EXPECT_EQ(std::string(readTextLine(file, 10).view()), "IN");
  // A second opening starts again from the first line.
  openForReading(file, "in.txt");
  EXPECT_EQ(std::string(readTextLine(file, 10).view()), "IN");
  closeFile(file);
  closeFile(file);  // closing a closed file does nothing
  EXPECT_EQ(entries(), (std::set<std::string>{"in.txt", "out.txt"}));
}

// A folder that may be written and searched but not read cannot be synced; its files are
// written all the same.
constexpr fs::perms writeAndSearchOnly = fs::perms::owner_write | fs::perms::owner_exec |
                                         fs::perms::group_write | fs::perms::group_exec |
                                         fs::perms::others_write | fs::perms::others_exec;

TEST_F(TextFileTest, AFolderThatMayNotBeReadStillTakesItsFiles) {
  // The mode binds only an unprivileged user, so the writing is done in a child that has given up
  // root.
  fs::permissions(".", writeAndSearchOnly);
  const ChildOutcome outcome = runInChild([] {
    giveUpRoot();
    TextFile file;
    if (!createNewForWriting(file, "placeholder.txt")) _exit(1);
    closeFile(file);
    createForWriting(file, "out.txt");
    writeLine(file, "NEW");
    closeFile(file);
  });
  // Without read permission the test process, when it is not root, could not list the folder
  // below.
  fs::permissions(".", fs::perms::all);
  EXPECT_EQ(outcome.status, exitedWith(childReturnedStatus)) << outcome.output;
  EXPECT_EQ(contentOf("out.txt"), "NEW\r\n");
  EXPECT_EQ(entries(), (std::set<std::string>{"out.txt", "placeholder.txt"}));
}

TEST_F(TextFileTest, DiscardUnfinishedWritesRemovesTheTemporaryFile) {
  put("out.txt", "OLD\r\n");
  const ChildOutcome outcome = runInChild([] {
    TextFile file;
    createForWriting(file, "out.txt");
    // 200 letters fill one buffer, so 128 of them are already in the temporary file. The child
    // then leaves through _exit, which runs no destructors, so only discardUnfinishedWrites can
    // have removed that file.
    writeText(file, repeated("N", 200));
    discardUnfinishedWrites();  // as a signal handler does before the process ends
    ::_exit(0);
  });
  EXPECT_EQ(outcome.status, exitedWith(0));
  EXPECT_EQ(contentOf("out.txt"), "OLD\r\n");
  EXPECT_EQ(entries(), std::set<std::string>{"out.txt"});
}

// ---------------------------------------------------------------- failures

struct FailureCase {
  // One way to fail. The test writes out.txt before prepare runs, so each operation may count on
  // that file. The operation hands `where` only to the call that must fail, so the location in the
  // message shows that this call ended the run and not one that led up to it.
  const char* title;
  int code;
  std::function<void()> prepare;         // in the test process, before the child starts
  std::function<void(Where)> operation;  // in the child; must end the run at `where`
};

// The limit holds for the whole process and the hard limit is lowered with the soft one, so call
// this only in a child. A write that crosses the limit comes out short, and the next one fails.
void limitFileSize(rlim_t bytes) {
  std::signal(SIGXFSZ, SIG_IGN);  // an oversized write then fails with EFBIG
  const rlimit limit{bytes, bytes};
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

// The codes tell the causes apart: 2 is a missing file, 3 a folder in the path that is missing or
// is a file, 4 too many open files, 5 refused access, 6 a file not open for that use, and 101 a
// write that did not fit.
const FailureCase failureCases[] = {
    {"MissingFile", 2, [] {},
     [](Where where) {
       TextFile file;
       openForReading(file, "missing.txt", where);
     }},
    {"MissingDirectoryWhenReading", 3, [] {},
     [](Where where) {
       TextFile file;
       openForReading(file, "nowhere/in.txt", where);
     }},
    {"AFileUsedAsADirectory", 3, [] {},
     [](Where where) {
       TextFile file;
       openForReading(file, "out.txt/in.txt", where);
     }},
    {"MissingDirectoryWhenCreating", 3, [] {},
     [](Where where) {
       TextFile file;
       createForWriting(file, "nowhere/out.txt", where);
     }},
    {"MissingDirectoryForAPlaceholder", 3, [] {},
     [](Where where) {
       TextFile file;
       createNewForWriting(file, "nowhere/out.txt", where);
     }},
    {"ReadOnlyExistingFile", 5, [] { fs::permissions("out.txt", fs::perms::owner_read); },
     [](Where where) {
       giveUpRoot();
       TextFile file;
       createForWriting(file, "out.txt", where);
     }},
    {"UnreadableFile", 5, [] { fs::permissions("out.txt", fs::perms::none); },
     [](Where where) {
       giveUpRoot();
       TextFile file;
       openForReading(file, "out.txt", where);
     }},
    {"ReadOnlyDirectory", 5,
     [] {
       // Reading and searching stay allowed, so that creating the new name is the only thing
       // refused.
       fs::permissions(".", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
     },
     [](Where where) {
       giveUpRoot();
       TextFile file;
       createForWriting(file, "new.txt", where);
     }},
    // A name needs no read permission on its folder, but the folder's sync does.
    {"CreatingOverADirectory", 5, [] { fs::create_directory("folder"); },
     [](Where where) {
       TextFile file;
       createForWriting(file, "folder", where);
     }},
    {"ReadingADirectory", 5, [] { fs::create_directory("folder"); },
     [](Where where) {
       TextFile file;
       // Opening a directory succeeds, as canOpenForReading also reports; the first read is what
       // fails.
       openForReading(file, "folder");
       readField(file, 5, where);
     }},
    {"TooManyOpenFiles", 4, [] {},
     [](Where where) {
       // Descriptors 0, 1 and 2 are in use and the limit allows no number above 2, so the next
       // open fails.
       const rlimit limit{3, 3};
       ::setrlimit(RLIMIT_NOFILE, &limit);
       TextFile file;
       openForReading(file, "out.txt", where);
     }},
    {"ReadingAClosedFile", 6, [] {},
     [](Where where) {
       TextFile file;
       readField(file, 5, where);
     }},
    {"WritingAFileOpenForReading", 6, [] {},
     [](Where where) {
       TextFile file;
       openForReading(file, "out.txt");
       writeText(file, "X", where);
     }},
    {"ClosedStandardInput", 6, [] {},
     [](Where where) {
       ::close(STDIN_FILENO);
       TextFile file;
       openForReading(file, "", where);
     }},
    {"DiskFullInTheMiddleOfAWrite", 101, [] {},
     [](Where where) {
       // The first buffer of 128 bytes fits under 200 and the second does not, so the failure
       // comes inside writeText.
       limitFileSize(200);
       TextFile file;
       createForWriting(file, "out.txt");
       writeText(file, repeated("N", 1000), where);
     }},
    {"DiskFullAtTheClose", 101, [] {},
     [](Where where) {
       limitFileSize(10);
       TextFile file;
       createForWriting(file, "out.txt");
       // 50 bytes fit in the buffer, so this call succeeds and the limit of 10 is met only when
       // the close writes them out.
       writeText(file, repeated("N", 50));
       closeFile(file, where);
     }},
    {"DiskFullWhileWritingAPlaceholder", 101, [] {},
     [](Where where) {
       limitFileSize(10);
       TextFile file;
       // A placeholder is written under its own name, so the cut new.txt may stay behind; the test
       // leaves that name out of its comparison.
       createNewForWriting(file, "new.txt");
       writeText(file, repeated("N", 50));
       closeFile(file, where);
     }},
    {"AnotherFailureWhileAWriteIsInProgress", 2, [] {},
     [](Where where) {
       TextFile file;
       createForWriting(file, "out.txt");
       // Enough to have put 256 bytes into the temporary file, which the failure of the other file
       // must then remove.
       writeText(file, repeated("N", 300));
       TextFile other;
       openForReading(other, "missing.txt", where);
     }},
};

void PrintTo(const FailureCase& c, std::ostream* out) {
  *out << c.title;
}

class FailureTest : public TextFileTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, EndsTheRunWithTheCodeAndKeepsTheOldContent) {
  const FailureCase& c = GetParam();
  put("out.txt", "OLD\r\n");
  c.prepare();
  // Taken after prepare, so that a folder made there counts as part of the old state.
  const std::set<std::string> before = entries();
  // The same location goes to the operation and into the expected message.
  const Where where = Where::current();
  const ChildOutcome outcome = runInChild([&] { c.operation(where); });
  // Undoes what prepare may have taken away, so that the checks below can read the folder and the
  // file without root too.
  fs::permissions(".", fs::perms::all);
  fs::permissions("out.txt", fs::perms::owner_read | fs::perms::owner_write);

  EXPECT_EQ(outcome.status, exitedWith(c.code));
  // Room for three digits and the closing NUL: code 2 is printed as "002" and 101 as it is.
  char digits[4];
  std::snprintf(digits, sizeof digits, "%03d", c.code);
  EXPECT_EQ(outcome.output, "Runtime error "s + digits + " at " +
                                std::string(failureLocation(where).view()) + ".\r\n");
  EXPECT_EQ(contentOf("out.txt"), "OLD\r\n");
  std::set<std::string> after = entries();
  // A placeholder cut by the failure may stay, as it was written directly, and so may a file
  // whose folder could not be synced after it got its name.
  after.erase("new.txt");
  EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Operations, FailureTest, testing::ValuesIn(failureCases),
                         [](const auto& info) { return std::string(info.param.title); });

}  // namespace
