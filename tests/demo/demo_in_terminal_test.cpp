// The demo questionnaire taken at a real terminal: tmux at 80x25, keys sent as a person types
// them, screens read back as the terminal shows them.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/questionnaire.h"
#include "support/texts.h"
#include "support/tool_run.h"
#include "support/workspace.h"

namespace {

using namespace std::chrono_literals;
using kvztest::ToolRun;

// One tmux server of our own, with one 80x25 window running a plain shell in `folder`.
class TmuxTerminal {
 public:
  explicit TmuxTerminal(const std::string& folder)
      : folder_(folder), socket_("kvz-test-" + std::to_string(::getpid())) {
    const ToolRun started =
        tmux({"new-session", "-d", "-x", "80", "-y", "25", "-c", folder, "env", "-i",
              "PATH=/usr/bin:/bin", "TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8",
              "PS1=shell> ", "bash", "--norc", "--noprofile"});
    running_ = started.status == kvztest::exitedWith(0);
    if (!running_) error_ = started.standardError;
  }
  ~TmuxTerminal() {
    if (running_) tmux({"kill-server"});
  }

  bool running() const { return running_; }
  const std::string& error() const { return error_; }

  // Types text as it stands (no key names), then optionally ENTER.
  void type(const std::string& text) { tmux({"send-keys", "-t", "0", "-l", text}); }
  void press(const std::string& key) { tmux({"send-keys", "-t", "0", key}); }
  void typeLine(const std::string& text) {
    type(text);
    press("Enter");
  }

  // The visible screen, one string per row.
  std::vector<std::string> screen() {
    return kvztest::splitLines(tmux({"capture-pane", "-p", "-t", "0"}).standardOutput, "\n");
  }
  std::string screenText() {
    std::string text;
    for (const std::string& row : screen()) text += row + "\n";
    return text;
  }

  // Waits until the screen shows `text`; false after the timeout.
  bool waitFor(const std::string& text, std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (screenText().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

 private:
  ToolRun tmux(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"-u", "-L", socket_, "-f", "/dev/null"});
    return kvztest::runTool(folder_, "/usr/bin/tmux", arguments);
  }

  std::string folder_;
  std::string socket_;
  bool running_ = false;
  std::string error_;
};

// The column (counted in characters from 1) at which `text` ends in `row`, or 0.
int endColumn(const std::string& row, const std::string& text) {
  const auto at = row.find(text);
  if (at == std::string::npos) return 0;
  int characters = 0;
  for (std::size_t i = 0; i < at + text.size(); ++i) {
    if ((static_cast<unsigned char>(row[i]) & 0xC0) != 0x80) ++characters;
  }
  return characters;
}

TEST(DemoInTerminal, ATestTakenAtTheTerminalShowsCzechTextBlocksAndAnAlignedProfile) {
  if (!std::filesystem::exists("/usr/bin/tmux")) GTEST_SKIP() << "tmux is not installed";
  kvztest::Workspace workspace;
  workspace.copyFilesOf(KVZ_SOURCE_DIR "/examples/demo/data");
  TmuxTerminal terminal(workspace.path());
  ASSERT_TRUE(terminal.running()) << terminal.error();
  ASSERT_TRUE(terminal.waitFor("shell>"));
  terminal.typeLine("stty -a > modes-before; " + std::string(KVZ_BINARY) +
                    "; echo \"kvz-status=$?\"; stty -a > modes-after");

  // Registration: the questions appear with their Czech letters.
  ASSERT_TRUE(terminal.waitFor("Příjmeni ? (ukončete stiskem klávesy ENTER) :"))
      << terminal.screenText();
  const std::string banner = terminal.screen()[0];
  EXPECT_EQ(banner.substr(0, 6), "▄▀") << banner;
  terminal.typeLine("Nováková");
  ASSERT_TRUE(terminal.waitFor("Jmeno ?"));
  terminal.typeLine("Jana");
  ASSERT_TRUE(terminal.waitFor("pohlaví (1 -muž, 2 -žena"));
  terminal.typeLine("2");
  ASSERT_TRUE(terminal.waitFor("věk (ukončete klávesou ENTER)"));
  terminal.typeLine("30");
  ASSERT_TRUE(terminal.waitFor("jste biolog nebo student biologie"));
  terminal.typeLine("2");
  ASSERT_TRUE(terminal.waitFor("dnešní datum"));
  terminal.typeLine("22.12.2026");

  // The instruction screen, then the ready prompt on row 20.
  ASSERT_TRUE(terminal.waitFor("jestli chcete začít, stiskněte ENTER")) << terminal.screenText();
  EXPECT_NE(terminal.screenText().find("řadu krátkých vět"), std::string::npos)
      << terminal.screenText();
  EXPECT_EQ(terminal.screen()[19].rfind(" ▀▄  jestli chcete začít", 0), 0u)
      << terminal.screen()[19];
  terminal.press("Enter");

  // Every item answered with one key, the middle answer each time.
  for (int item = 1; item <= 36; ++item) {
    const std::string number = std::to_string(item) + ".";
    ASSERT_TRUE(terminal.waitFor(number)) << "item " << item << "\n" << terminal.screenText();
    ASSERT_EQ(terminal.screen()[0].rfind(number, 0), 0u) << terminal.screen()[0];
    terminal.type("2");
    if (item < 36) {
      ASSERT_TRUE(terminal.waitFor(std::to_string(item + 1) + "."));
    }
  }

  // The profile: block characters as Unicode, and every score and time under its label.
  ASSERT_TRUE(terminal.waitFor("Test skončen, děkuji za spolupráci. Stiskněte ENTER"))
      << terminal.screenText();
  const std::vector<std::string> rows = terminal.screen();
  EXPECT_EQ(rows[0].rfind(" █▐▐▐░", 0), 0u) << rows[0];
  int labels = -1;
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    if (rows[i].find("  A   B   C   E") != std::string::npos) labels = i;
  }
  ASSERT_GE(labels, 0) << terminal.screenText();
  const std::string& scores = rows[labels + 2];
  const std::string& times = rows[labels + 3];
  EXPECT_EQ(endColumn(rows[labels], "Q4"), 71);
  EXPECT_EQ(rows[labels + 1].find("──"), 10u);
  EXPECT_EQ(static_cast<int>(scores.size()), 71) << scores;
  EXPECT_EQ(times.rfind(" sec.  ", 0), 0u) << times;
  for (int column = 11; column <= 71; column += 4) {
    EXPECT_NE(scores[column - 1], ' ') << "score row, column " << column << ": " << scores;
    EXPECT_NE(times[column - 1], ' ') << "time row, column " << column << ": " << times;
  }
  EXPECT_NE(terminal.screenText().find("▀▄  Test skončen"), std::string::npos);
  EXPECT_NE(terminal.screenText().find("╘╣ ⌠"), std::string::npos) << terminal.screenText();
  terminal.press("Enter");

  // The run ended normally and left the terminal as it found it.
  ASSERT_TRUE(terminal.waitFor("kvz-status=0")) << terminal.screenText();
  ASSERT_TRUE(terminal.waitFor("shell>"));
  terminal.typeLine("echo typed-$((40 + 2))");
  EXPECT_TRUE(terminal.waitFor("typed-42")) << terminal.screenText();
  EXPECT_EQ(workspace.read("modes-after"), workspace.read("modes-before"));

  std::vector<std::string> results;
  for (const std::string& name : workspace.files()) {
    if (name.find('%') != std::string::npos) results.push_back(name);
  }
  EXPECT_EQ(results,
            kvztest::withJournals({"NovJan.c%2", "NovJan.h%2", "NovJan.s%2", "NovJan.v%2"}));
}

// The demo killed with SIGKILL at item 21, at a real terminal, then taken up again there with
// kvz --resume: its screen names the respondent, the answer file, "20 z 36" and when the run
// stopped; Esc and the break key leave the run as it was, ENTER goes on; the run ends as the
// unbroken run would, on a clock that stands still, and the terminal is left as it was before
// the first run.
TEST(DemoInTerminal, AKilledRunGoesOnWithResumeAtTheSameTerminal) {
  if (!std::filesystem::exists("/usr/bin/tmux")) GTEST_SKIP() << "tmux is not installed";
  const std::string clock =
      "env LD_PRELOAD=" KVZ_FAKE_CLOCK_LIBRARY " FAKETIME='2026-01-05 10:00:00' ";
  const std::string keys = "213213213213213213213213213213213213";

  // The unbroken run, without a terminal, on the same clock and keys.
  kvztest::Workspace reference;
  reference.copyFilesOf(KVZ_SOURCE_DIR "/examples/demo/data");
  // Redirected replies are taken as Kamenický bytes, as a terminal's UTF-8 becomes them.
  reference.write("keys",
                  kvztest::toKamenicky("Nováková\nJana\n2\n30\n2\n22.12.2026\n\n") + keys + "\n");
  const kvztest::ToolRun unbroken = kvztest::runTool(
      reference.path(), "/bin/sh", {"-c", clock + KVZ_BINARY " < keys > /dev/null"});
  ASSERT_EQ(unbroken.status, kvztest::exitedWith(0)) << unbroken.standardError;

  kvztest::Workspace workspace;
  workspace.copyFilesOf(KVZ_SOURCE_DIR "/examples/demo/data");
  TmuxTerminal terminal(workspace.path());
  ASSERT_TRUE(terminal.running()) << terminal.error();
  ASSERT_TRUE(terminal.waitFor("shell>"));
  terminal.typeLine("stty -a > modes-before; " + clock + "sh -c 'echo $$ > kvz.pid; exec " +
                    KVZ_BINARY + "'; echo \"first-status=$?\"");
  const std::pair<const char*, const char*> dialogue[] = {
      {"Příjmeni ?", "Nováková"}, {"Jmeno ?", "Jana"},           {"pohlaví", "2"}, {"věk", "30"},
      {"jste biolog", "2"},       {"dnešní datum", "22.12.2026"}};
  for (const auto& [question, reply] : dialogue) {
    ASSERT_TRUE(terminal.waitFor(question)) << terminal.screenText();
    terminal.typeLine(reply);
  }
  ASSERT_TRUE(terminal.waitFor("jestli chcete začít")) << terminal.screenText();
  terminal.press("Enter");
  for (int item = 1; item <= 20; ++item) {
    ASSERT_TRUE(terminal.waitFor(std::to_string(item) + ".")) << terminal.screenText();
    terminal.type(keys.substr(static_cast<std::size_t>(item - 1), 1));
  }
  ASSERT_TRUE(terminal.waitFor("21.")) << terminal.screenText();
  std::this_thread::sleep_for(200ms);  // the run waits for the key of item 21
  const pid_t pid = std::stoi(workspace.read("kvz.pid"));
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  ASSERT_TRUE(terminal.waitFor("first-status=137")) << terminal.screenText();
  const std::string killed = workspace.read("NovJan.j%2");

  // The resume screen names the run; Esc (then ENTER) and the break key leave it as it was.
  const std::string resume = clock + KVZ_BINARY " --resume NovJan.s%2; echo \"resumed-status=$?\"";
  const char* const leaving[] = {"Escape", "C-\\"};
  int cleared = 0;
  // Clears the screen and waits until it is clear, so that what is waited for next is new.
  const auto clearScreen = [&] {
    ++cleared;
    terminal.typeLine("clear; echo cleared-$((1000 + " + std::to_string(cleared) + "))");
    ASSERT_TRUE(terminal.waitFor("cleared-" + std::to_string(1000 + cleared)));
  };
  for (const char* key : leaving) {
    SCOPED_TRACE(key);
    ASSERT_NO_FATAL_FAILURE(clearScreen());
    terminal.typeLine(resume);
    ASSERT_TRUE(terminal.waitFor("pokračujte stiskem klávesy ENTER")) << terminal.screenText();
    const std::string screen = terminal.screenText();
    EXPECT_NE(screen.find("Pokračování přerušeného testu"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Jméno              :  Nováková Jana"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Soubor odpovědí    :  NovJan.s%2"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Zodpovězené otázky :  20 z 36"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Test se zastavil   :  5.1.2026 10:00:00"), std::string::npos) << screen;
    terminal.press(key);
    if (std::string(key) == "Escape") terminal.press("Enter");
    ASSERT_TRUE(terminal.waitFor("resumed-status=255")) << terminal.screenText();
    // The line on standard error, whichever rows it wraps over.
    std::string joined;
    for (const std::string& row : terminal.screen()) joined += row;
    EXPECT_NE(joined.find("kvz: the run was broken off; go on with: cd " + workspace.path() +
                          " && " KVZ_BINARY " --resume NovJan.j%2"),
              std::string::npos)
        << terminal.screenText();
    EXPECT_EQ(workspace.read("NovJan.j%2"), killed) << "the journal is as it was";
  }

  ASSERT_NO_FATAL_FAILURE(clearScreen());
  terminal.typeLine(resume + "; stty -a > modes-after");
  ASSERT_TRUE(terminal.waitFor("pokračujte stiskem klávesy ENTER")) << terminal.screenText();
  terminal.press("Enter");
  ASSERT_TRUE(terminal.waitFor("jestli chcete začít")) << terminal.screenText();
  terminal.press("Enter");
  for (int item = 21; item <= 36; ++item) {
    ASSERT_TRUE(terminal.waitFor(std::to_string(item) + ".")) << terminal.screenText();
    ASSERT_EQ(terminal.screen()[0].rfind(std::to_string(item) + ".", 0), 0u);
    terminal.type(keys.substr(static_cast<std::size_t>(item - 1), 1));
  }
  ASSERT_TRUE(terminal.waitFor("Test skončen")) << terminal.screenText();
  terminal.press("Enter");
  ASSERT_TRUE(terminal.waitFor("resumed-status=0")) << terminal.screenText();
  ASSERT_TRUE(terminal.waitFor("shell>"));
  terminal.typeLine("echo typed-$((40 + 2))");
  EXPECT_TRUE(terminal.waitFor("typed-42")) << terminal.screenText();
  EXPECT_EQ(workspace.read("modes-after"), workspace.read("modes-before"));
  for (const char* name : {"NovJan.s%2", "NovJan.v%2", "NovJan.h%2", "NovJan.c%2"}) {
    EXPECT_EQ(workspace.read(name), reference.read(name)) << name;
  }
}

}  // namespace
