// The run journal of the real program: what a run writes into STEM.j%G, how every end of a
// run closes it, that it is there when the process is killed at any moment, and what happens
// when it cannot be created.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/digest.h"
#include "record/journal_layout.h"
#include "record/journal_reading.h"
#include "support/program_run.h"
#include "support/questionnaire.h"
#include "support/screens.h"
#include "support/texts.h"

namespace kvztest {
namespace {

// The events of a journal, in order.
std::vector<std::string> eventsOf(const JournalText& journal) {
  std::vector<std::string> events;
  for (const JournalEntry& entry : journal.entries) events.push_back(entry.event);
  return events;
}

std::vector<JournalEntry> entriesOf(const JournalText& journal, std::string_view event) {
  std::vector<JournalEntry> found;
  for (const JournalEntry& entry : journal.entries) {
    if (entry.event == event) found.push_back(entry);
  }
  return found;
}

JournalText journalIn(const Workspace& workspace, const std::string& name) {
  const JournalText journal = readJournalText(workspace.read(name));
  EXPECT_EQ(journal.badLine, 0) << workspace.read(name);
  EXPECT_FALSE(journal.endsInCutLine);
  return journal;
}

// Four items on scales 4, 5, 4 and 17.
std::vector<Item> fourItems() {
  return {numberedItem(1, "Otázka", "4", "1"), numberedItem(2, "Otázka", "5", "2"),
          numberedItem(3, "Otázka", "4", "3"), numberedItem(4, "Otázka", "17", "1")};
}

// A run at a terminal on a fake clock: a stale journal takes the first name, the gender is
// refused once, item 1 gets a digit that is no answer and an arrow key before its answer, and
// the clock is moved before every key, so that each item has its own time: 1, 3, 7 and 12
// seconds, each the slowest so far, so that only the last is taken off its scale's time.
TEST(Journal, HoldsEveryReplyAndKeyInOrderWithTheItemTimesOfTheResultFiles) {
  const std::vector<Item> items = fourItems();
  Workspace workspace;
  workspace.write(itemQuestionnaire("4", items));
  workspace.write("NovJan.j%1", "a journal left by an earlier run\n");
  RunOptions options = inPlainTerminal();
  options.fakeClock = "2026-01-05 10:00:00";
  ProgramRun run(workspace, options);
  const std::pair<std::string_view, std::string> dialogue[] = {
      {"Příjmeni ?", "Novák"}, {"Jmeno ?", "Jan"},          {"pohlaví", "3"},
      {"pohlaví", "1"},        {"klávesu 0-9", "2"},        {"věk", "30"},
      {"jste biolog", "2"},    {"dnešní datum", "1.1.2000"}};
  for (const auto& [question, reply] : dialogue) {
    ASSERT_TRUE(run.waitFor(question));
    run.type(reply + "\r");
  }
  ASSERT_TRUE(run.waitFor("jestli chcete začít"));
  run.type("\r");
  const char* keyTimes[] = {"2026-01-05 10:00:01", "2026-01-05 10:00:04", "2026-01-05 10:00:11",
                            "2026-01-05 10:00:23"};
  const char* keys[] = {"7\x1b[A1", "2", "1", "3"};
  for (int number = 1; number <= 4; ++number) {
    ASSERT_TRUE(run.waitFor(toUtf8(itemScreen(number, items[number - 1]))));
    ASSERT_TRUE(run.waitUntilBlocked());
    run.setClock(keyTimes[number - 1]);
    run.type(keys[number - 1]);
  }
  ASSERT_TRUE(run.waitFor("Test skončen"));
  run.type("\r");
  ASSERT_EQ(run.wait(), exitedWith(0)) << printable(run.output());

  EXPECT_EQ(workspace.read("NovJan.j%1"), "a journal left by an earlier run\n");
  EXPECT_FALSE(workspace.exists("NovJan.s%1")) << "the placeholder went with the taken name";
  const JournalText journal = journalIn(workspace, "NovJan2.j%1");
  EXPECT_EQ(eventsOf(journal),
            (std::vector<std::string>{"start", "reply", "reply", "reply", "reply",   "reply",
                                      "reply", "reply", "reply", "file",  "file",    "shown",
                                      "key",   "key",   "key",   "key",   "shown",   "key",
                                      "shown", "key",   "shown", "key",   "results", "complete"}));

  JournalEntry start = journal.entries.front();
  EXPECT_EQ(start.time, "2026-01-05T10:00:00.000+00:00");
  EXPECT_EQ(start.milliseconds, 0);
  ASSERT_EQ(start.fields.size(), 10u);
  EXPECT_TRUE(std::regex_match(start.fields[9], std::regex("[0-9a-f]{32}"))) << start.fields[9];
  start.fields.pop_back();
  EXPECT_EQ(start.fields,
            (std::vector<std::string>{"2", KVZ_VERSION,
                                      std::filesystem::canonical(workspace.path()).string(), "4",
                                      "0", "items.txt", "instr.txt", "norms.txt",
                                      std::string(digestOf("4\n0\nitems.txt\ninstr.txt\n"))}));

  std::vector<std::vector<std::string>> replies;
  for (const JournalEntry& reply : entriesOf(journal, JournalEvent::reply)) {
    replies.push_back(reply.fields);
  }
  EXPECT_EQ(replies,
            (std::vector<std::vector<std::string>>{{"surname", "Novák", "4e6f76c3a16b"},
                                                   {"first-name", "Jan", "4a616e"},
                                                   {"gender", "3", "33"},
                                                   {"gender", "1", "31"},
                                                   {"disambiguation", "2", "32"},
                                                   {"age", "30", "3330"},
                                                   {"biologist", "2", "32"},
                                                   {"date", "1.1.2000", "312e312e32303030"}}));

  const std::vector<JournalEntry> files = entriesOf(journal, JournalEvent::file);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].fields,
            (std::vector<std::string>{"instructions", "instr.txt",
                                      std::string(digestOf(workspace.read("instr.txt")))}));
  EXPECT_EQ(files[1].fields,
            (std::vector<std::string>{"items", "items.txt",
                                      std::string(digestOf(workspace.read("items.txt")))}));

  // Item, scale, key and the start of each item's time (10:00:00 is 36000 seconds of the day).
  std::vector<std::vector<std::string>> shown;
  for (const JournalEntry& entry : entriesOf(journal, JournalEvent::shown)) {
    shown.push_back(entry.fields);
  }
  EXPECT_EQ(shown, (std::vector<std::vector<std::string>>{{"1", "4", "1", "36000"},
                                                          {"2", "5", "2", "36001"},
                                                          {"3", "4", "3", "36004"},
                                                          {"4", "17", "1", "36011"}}));
  // Item, code, verdict, start, key, item time (the milliseconds stand still with the clock).
  std::vector<std::vector<std::string>> keyLines;
  std::map<int, int> secondsPerScale;
  const int scaleOfItem[] = {0, 4, 5, 4, 17};
  for (const JournalEntry& entry : entriesOf(journal, JournalEvent::key)) {
    ASSERT_EQ(entry.fields.size(), journalKeyFields.size());
    keyLines.emplace_back(entry.fields.begin(), entry.fields.end() - 1);
    if (entry.fields[2] == "accepted") {
      secondsPerScale[scaleOfItem[std::stoi(entry.fields[0])]] += std::stoi(entry.fields[5]);
    }
  }
  EXPECT_EQ(keyLines, (std::vector<std::vector<std::string>>{
                          {"1", "55", "refused", "36000", "36001", "1"},
                          {"1", "0", "refused", "36000", "36001", "1"},
                          {"1", "72", "refused", "36000", "36001", "1"},
                          {"1", "49", "accepted", "36000", "36001", "1"},
                          {"2", "50", "accepted", "36001", "36004", "3"},
                          {"3", "49", "accepted", "36004", "36011", "7"},
                          {"4", "51", "accepted", "36011", "36023", "12"}}));
  // The time file holds the seconds of each scale, the slowest answer (scale 17's) taken off.
  const std::vector<std::string> times = resultFields(workspace.read("NovJan2.c%1"));
  EXPECT_EQ(times[3], std::to_string(secondsPerScale[4]));
  EXPECT_EQ(times[4], std::to_string(secondsPerScale[5]));
  EXPECT_EQ(times[16], "0");

  EXPECT_EQ(journal.entries.back().fields,
            (std::vector<std::string>{"NovJan2.s%1", "NovJan2.v%1", "NovJan2.h%1", "NovJan2.c%1"}));
}

// How the last line of the journal says the run ended.
struct EndCase {
  const char* name;
  std::function<void(ProgramRun&)> end;  // at item 2
  ExitStatus status;
  std::vector<std::string> lastLine;  // event and fields; empty for none
  bool removeNorms = false;
};

const std::vector<EndCase> endCases = {
    {"BreakKey",
     [](ProgramRun& run) { run.type("\x1C"); },
     exitedWith(255),
     {"broken-off", "break-key"}},
    {"Terminate",
     [](ProgramRun& run) { run.sendSignal(SIGTERM); },
     exitedWith(255),
     {"broken-off", "SIGTERM"}},
    {"HangUp", [](ProgramRun& run) { run.hangUp(); }, exitedWith(255), {"broken-off", "SIGHUP"}},
    {"MissingNorms", [](ProgramRun& run) { run.type("11"); }, exitedWith(2), {"failed", "2"}, true},
    {"Crash", [](ProgramRun& run) { run.sendSignal(SIGSEGV); }, killedBy(SIGSEGV), {}},
};

void PrintTo(const EndCase& c, std::ostream* os) {
  *os << c.name;
}

class JournalEndTest : public testing::TestWithParam<EndCase> {};

TEST_P(JournalEndTest, TheLastLineSaysHowTheRunEnded) {
  const EndCase& c = GetParam();
  if (sanitizerBuild && c.status == killedBy(SIGSEGV)) GTEST_SKIP() << "the sanitizer reports it";
  const std::vector<Item> items = numberedItems(3);
  Workspace workspace;
  workspace.write(itemQuestionnaire("3", items));
  if (c.removeNorms) workspace.remove("norms.txt");
  ProgramRun run(workspace, inPlainTerminal());
  ASSERT_NO_FATAL_FAILURE(registerAndStartAtTerminal(run));
  ASSERT_TRUE(run.waitFor(toUtf8(itemScreen(1, items[0]))));
  run.type("1");
  ASSERT_TRUE(run.waitFor(toUtf8(itemScreen(2, items[1]))));
  ASSERT_TRUE(run.waitUntilBlocked());
  c.end(run);
  EXPECT_EQ(run.wait(), c.status);

  const JournalText journal = readJournalText(workspace.read("NovJan.j%1"));
  EXPECT_EQ(journal.badLine, 0);
  ASSERT_FALSE(journal.entries.empty());
  const JournalEntry& last = journal.entries.back();
  if (c.lastLine.empty()) {
    EXPECT_EQ(last.event, "shown") << "a crash writes no last line";
    return;
  }
  std::vector<std::string> written = {last.event};
  written.insert(written.end(), last.fields.begin(), last.fields.end());
  EXPECT_EQ(written, c.lastLine);
}

INSTANTIATE_TEST_SUITE_P(Ends, JournalEndTest, testing::ValuesIn(endCases),
                         [](const testing::TestParamInfo<EndCase>& info) {
                           return std::string(info.param.name);
                         });

// The run id of the start line: the same respondent on the same faked clock in three folders
// gets a new one each time.
TEST(Journal, GivesEveryRunARunIdOfItsOwn) {
  std::set<std::string> ids;
  const std::vector<Item> items = numberedItems(1);
  Workspace first, second, third;
  for (const Workspace* workspace : {&first, &second, &third}) {
    workspace->write(itemQuestionnaire("1", items));
    RunOptions options = inPlainTerminal();
    options.fakeClock = "2026-01-05 10:00:00";
    ProgramRun run(*workspace, options);
    ASSERT_NO_FATAL_FAILURE(registerAndStartAtTerminal(run));
    ASSERT_TRUE(run.waitFor(toUtf8(itemScreen(1, items[0]))));
    run.type("1");
    ASSERT_TRUE(run.waitFor("Test skončen"));
    run.type("\r");
    ASSERT_EQ(run.wait(), exitedWith(0));
    const std::string name = "NovJan.j%1";
    const JournalText journal = journalIn(*workspace, name);
    ASSERT_FALSE(journal.entries.empty());
    const auto start = readJournalRecords(workspace->read(name)).records.front().event;
    ASSERT_TRUE(std::holds_alternative<JournalStart>(start));
    ids.insert(std::get<JournalStart>(start).runId);
  }
  EXPECT_EQ(ids.size(), 3u);
}

// A key typed a known time after its item was shown: the milliseconds that the journal gives
// it are at least that time and not much more.
TEST(Journal, TheMillisecondsOfAKeyAreTheTimeItWasAwaited) {
  const std::vector<Item> items = numberedItems(2);
  Workspace workspace;
  workspace.write(itemQuestionnaire("2", items));
  ProgramRun run(workspace, inPlainTerminal());
  ASSERT_NO_FATAL_FAILURE(registerAndStartAtTerminal(run));
  ASSERT_TRUE(run.waitFor(toUtf8(itemScreen(1, items[0]))));
  ASSERT_TRUE(run.waitUntilBlocked());
  constexpr int waitedMilliseconds = 300;
  std::this_thread::sleep_for(std::chrono::milliseconds(waitedMilliseconds));
  run.type("1");
  ASSERT_TRUE(run.waitFor(toUtf8(itemScreen(2, items[1]))));
  run.type("2");
  ASSERT_TRUE(run.waitFor("Test skončen"));
  run.type("\r");
  ASSERT_EQ(run.wait(), exitedWith(0));

  const std::vector<JournalEntry> keys = entriesOf(journalIn(workspace, "NovJan.j%1"), "key");
  ASSERT_EQ(keys.size(), 2u);
  const int milliseconds = std::stoi(keys[0].fields[6]);
  EXPECT_GE(milliseconds, waitedMilliseconds);
  EXPECT_LE(milliseconds, waitedMilliseconds + 50);
}

// Every item's key counts its milliseconds from its own screen, not from the first item's or
// the run's start: on a fake clock moved before each key, each item has its own wait.
TEST(Journal, TheMillisecondsOfEveryKeyCountFromItsOwnScreen) {
  const std::vector<Item> items = numberedItems(3);
  Workspace workspace;
  workspace.write(itemQuestionnaire("3", items));
  RunOptions options = inPlainTerminal();
  options.fakeClock = "2026-01-05 10:00:00";
  ProgramRun run(workspace, options);
  ASSERT_NO_FATAL_FAILURE(registerAndStartAtTerminal(run));
  const char* keyTimes[] = {"2026-01-05 10:00:02", "2026-01-05 10:00:07", "2026-01-05 10:00:10"};
  for (int number = 1; number <= 3; ++number) {
    ASSERT_TRUE(run.waitFor(toUtf8(itemScreen(number, items[number - 1]))));
    ASSERT_TRUE(run.waitUntilBlocked());
    run.setClock(keyTimes[number - 1]);
    run.type("1");
  }
  ASSERT_TRUE(run.waitFor("Test skončen"));
  run.type("\r");
  ASSERT_EQ(run.wait(), exitedWith(0));

  std::vector<std::string> milliseconds;
  for (const JournalEntry& key : entriesOf(journalIn(workspace, "NovJan.j%1"), "key")) {
    milliseconds.push_back(key.fields.back());
  }
  EXPECT_EQ(milliseconds, (std::vector<std::string>{"2000", "5000", "3000"}));
}

// ENTER at an item is journalled as the 13 it sends, at a terminal as from a pipe; Ctrl-J, a
// key of its own, as 10.
TEST(Journal, EnterAtAnItemIs13AtATerminalAndFromAPipe) {
  const std::vector<Item> items = numberedItems(1);
  const auto codesOf = [](const Workspace& workspace) {
    std::vector<std::string> codes;
    for (const JournalEntry& key : entriesOf(journalIn(workspace, "NovJan.j%1"), "key")) {
      codes.push_back(key.fields[1]);
    }
    return codes;
  };
  {
    Workspace workspace;
    workspace.write(itemQuestionnaire("1", items));
    ProgramRun run(workspace, inPlainTerminal());
    ASSERT_NO_FATAL_FAILURE(registerAndStartAtTerminal(run));
    ASSERT_TRUE(run.waitFor(toUtf8(itemScreen(1, items[0]))));
    ASSERT_TRUE(run.waitForTerminalModes(inKeyMode));
    run.type("\r\n1");
    ASSERT_TRUE(run.waitFor("Test skončen"));
    run.type("\r");
    ASSERT_EQ(run.wait(), exitedWith(0));
    EXPECT_EQ(codesOf(workspace), (std::vector<std::string>{"13", "10", "49"}));
  }
  {
    Workspace workspace;
    workspace.write(itemQuestionnaire("1", items));
    ProgramRun run(workspace, withoutTerminal(keyedInput("\r\n1") + "\r\n"));
    ASSERT_EQ(run.wait(), exitedWith(0)) << printable(run.output());
    EXPECT_EQ(codesOf(workspace), (std::vector<std::string>{"13", "10", "49"}));
  }
}

// While the run goes on, its journal is locked against every other process; once it has
// ended, it is not.
TEST(Journal, IsLockedForAsLongAsTheRunLasts) {
  const std::vector<Item> items = numberedItems(1);
  Workspace workspace;
  workspace.write(itemQuestionnaire("1", items));
  ProgramRun run(workspace, inPlainTerminal());
  ASSERT_NO_FATAL_FAILURE(registerAndStartAtTerminal(run));
  ASSERT_TRUE(run.waitFor(toUtf8(itemScreen(1, items[0]))));
  const int journal = ::open(workspace.pathOf("NovJan.j%1").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(journal, 0);
  // Neither an exclusive nor a shared lock: a reader that waits for a shared one waits for
  // the run's end.
  for (const int lock : {LOCK_EX, LOCK_SH}) {
    EXPECT_EQ(::flock(journal, lock | LOCK_NB), -1) << lock;
    EXPECT_EQ(errno, EWOULDBLOCK);
  }
  run.type("1");
  ASSERT_TRUE(run.waitFor("Test skončen"));
  run.type("\r");
  ASSERT_EQ(run.wait(), exitedWith(0));
  EXPECT_EQ(::flock(journal, LOCK_EX | LOCK_NB), 0);
  ::close(journal);
}

// A journal that cannot be created ends the run with the code of its failure and leaves no
// journal; the placeholder, created before, stays as after any failed run.
TEST(Journal, ThatCannotBeCreatedEndsTheRunAndLeavesNone) {
  struct Case {
    const char* variable;
    int status;
  };
  for (const Case& c : {Case{"KVZ_TEST_JOURNAL_OPEN_ERRNO=30", 5},        // a read-only folder
                        Case{"KVZ_TEST_JOURNAL_WRITE_ERRNO=28", 101}}) {  // a full disk
    SCOPED_TRACE(c.variable);
    Workspace workspace;
    workspace.write(itemQuestionnaire("1", numberedItems(1)));
    RunOptions options = withoutTerminal(keyedInput("1") + "\r\n");
    options.preload = {KVZ_JOURNAL_FAILURE_SHIM};
    options.environment = {c.variable};
    ProgramRun run(workspace, options);
    EXPECT_EQ(run.wait(), exitedWith(c.status));
    char code[8];
    std::snprintf(code, sizeof code, "%03d", c.status);
    const std::regex message(std::string("Runtime error ") + code +
                             " at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n$");
    EXPECT_TRUE(std::regex_search(run.output(), message)) << printable(run.output());
    EXPECT_FALSE(workspace.exists("NovJan.j%1"));
    EXPECT_EQ(workspace.read("NovJan.s%1"), placeholder());
  }
}

// Runs killed with SIGKILL at random moments: whatever the moment, the journal reads up to its
// last complete line, and every answer whose next screen had been written is in it.
TEST(Journal, KeepsEveryAnswerWhoseNextScreenWasShownWhenTheRunIsKilled) {
  constexpr int itemCount = 30;
  const std::vector<Item> items = numberedItems(itemCount);
  const std::string input = keyedInput(std::string(itemCount, '1')) + "\r\n";

  // How long a whole run takes here, to spread the kills over it.
  Workspace reference;
  reference.write(itemQuestionnaire(std::to_string(itemCount), items));
  const auto started = std::chrono::steady_clock::now();
  ProgramRun whole(reference, withoutTerminal(input, Input::file));
  ASSERT_EQ(whole.wait(), exitedWith(0));
  const auto duration = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);

  const unsigned seed = std::random_device{}();
  std::cout << "kill moments from seed " << seed << '\n';
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<long> moment(0, duration.count() * 5 / 4);
  constexpr int kills = 40;
  int killedDuringItems = 0;
  for (int kill = 0; kill < kills; ++kill) {
    Workspace workspace;
    workspace.write(itemQuestionnaire(std::to_string(itemCount), items));
    const long after = moment(random);
    ProgramRun run(workspace, withoutTerminal(input, Input::file));
    std::this_thread::sleep_for(std::chrono::microseconds(after));
    run.sendSignal(SIGKILL);
    run.wait();
    if (!workspace.exists("NovJan.j%1")) continue;  // killed before the journal was made
    SCOPED_TRACE("kill " + std::to_string(kill) + " after " + std::to_string(after) + " us");
    const JournalText journal = readJournalText(workspace.read("NovJan.j%1"));
    EXPECT_EQ(journal.badLine, 0);
    std::vector<bool> accepted(itemCount + 1, false);
    for (const JournalEntry& key : entriesOf(journal, JournalEvent::key)) {
      if (key.fields.size() > 2 && key.fields[2] == "accepted")
        accepted[std::stoi(key.fields[0])] = true;
    }
    const std::string& output = run.output();
    for (int number = 1; number < itemCount; ++number) {
      if (output.find(itemScreen(number + 1, items[number])) == std::string::npos) break;
      if (number == 1) ++killedDuringItems;
      EXPECT_TRUE(accepted[number]) << "item " << number;
    }
  }
  std::cout << killedDuringItems << " of " << kills << " runs were killed among the items\n";
}

}  // namespace
}  // namespace kvztest
