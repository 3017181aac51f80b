// kvz --list, --void and --unvoid with the real programs: every run of a folder listed with its
// standing for people (in their language) and for scripts, a run set aside by a line of its
// journal alone, refused by --resume, left out by kvz-export and kvz-report, and taken back.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/questionnaire.h"
#include "support/sqlite_file.h"
#include "support/study_folder.h"
#include "support/texts.h"
#include "support/tool_run.h"

namespace kvztest {
namespace {

// Plays short questionnaire runs in temporary folders, then checks what the kvz, kvz-export and
// kvz-report programs say about them. The helpers feed typed input to a run, either to its end or
// up to item 3, and the file names that kvz derives from the two names identify the run
// afterwards. Tests then parse listings by column title, compare snapshots of the folder, and
// match messages exactly. The key strings and the expected "6/6" and "2/6" are written out for six
// items, so they must change together with this constant.
constexpr int items = 6;

// The lines typed for a respondent without a terminal, with the replies to the question that
// the name's being taken asks, then the ready prompt, `keys` and, when `finished`, the result
// screen's ENTER.
std::string typed(const Respondent& r, const std::vector<std::string>& disambiguation,
                  const std::string& keys, bool finished) {
  std::vector<std::string> lines = {r.surname, r.firstName, r.gender};
  lines.insert(lines.end(), disambiguation.begin(), disambiguation.end());
  // The empty string becomes a bare line end, which answers the ready prompt.
  lines.insert(lines.end(), {r.age, r.biologist, r.date, ""});
  // The keys follow without line ends, because each digit answers one item by itself. They are
  // ASCII, so only the dialogue lines need converting to the encoding that the program reads.
  return toKamenicky(crlfLines(lines)) + keys + (finished ? "\r\n" : "");
}

// Only the names differ between the runs of a folder; the other answers keep the defaults of
// Respondent. The first three letters of each name form the file name: Bílá Eva gives BílEva.s%1.
Respondent respondent(std::string surname, std::string firstName) {
  Respondent r;
  r.surname = std::move(surname);
  r.firstName = std::move(firstName);
  return r;
}

// Plays a run from the first question to exit code 0. The ASSERT inside leaves only this helper,
// so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop the test as well.
void completeRun(const Workspace& w, const Respondent& r,
                 const std::vector<std::string>& disambiguation = {}) {
  // One digit per item: "123123" answers the six items.
  RunOptions options = withoutTerminal(typed(r, disambiguation, "123123", true));
  // A fixed start time lets the listing tests expect "2026-01-05 10:00" literally.
  options.fakeClock = "2026-01-05 10:00:00";
  ProgramRun run(w, options);
  ASSERT_EQ(run.wait(), exitedWith(0)) << printable(run.output());
}

// A run that waits at item 3 for its key, left to the caller to stop (or keep going).
std::unique_ptr<ProgramRun> runWaitingAtItem3(const Workspace& w, const Respondent& r) {
  // Two keys answer items 1 and 2, so the journal of such a run counts 2 of 6 items.
  RunOptions options = withoutTerminal(typed(r, {}, "12", false));
  // With the input closed after the last key, the run would meet its end at item 3 instead of
  // waiting there.
  options.keepInputOpen = true;
  options.fakeClock = "2026-01-05 11:00:00";
  auto run = std::make_unique<ProgramRun>(w, options);
  // The text shows that the question has been asked, and the block that the program is now
  // waiting. A signal sent after both arrives at a known point. These are EXPECTs because an
  // ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(run->waitFor(toKamenicky("otázka 3")));
  EXPECT_TRUE(run->waitUntilBlocked());
  return run;
}

// kvz with the arguments in the folder, without a terminal, under `locale`.
ToolRun kvz(const Workspace& w, const std::vector<std::string>& arguments,
            const std::vector<std::string>& locale = {"LC_ALL=C.UTF-8"}) {
  // The locale is a list of environment assignments. Tests that compare English messages depend on
  // the default of C.UTF-8.
  return runTool(w.path(), KVZ_BINARY, arguments, std::chrono::seconds(30), locale);
}

// A Czech locale made for the tests, in a folder of their own.
std::vector<std::string> czech() {
  // The static is initialised on the first call only, so localedef runs once per test process and
  // later calls reuse the folder.
  static const std::string folder = [] {
    const std::string made = ::testing::TempDir() + "/kvz-listing-locales";
    const std::string command = "mkdir -p '" + made + "' && localedef -i cs_CZ -f UTF-8 '" + made +
                                "/cs_CZ.UTF-8' >/dev/null 2>&1";
    // A failure here is reported in whichever test calls czech() first, and that test still goes
    // on with the folder.
    EXPECT_EQ(std::system(command.c_str()), 0) << "localedef";
    return made;
  }();
  // LOCPATH makes the C library look for locales in this folder, and LC_ALL overrides the other
  // locale variables.
  return {"LOCPATH=" + folder, "LC_ALL=cs_CZ.UTF-8"};
}

// Every file of the folder but `except`, by name.
Files everyFileBut(const Workspace& w, const std::string& except) {
  // The map holds names and contents, so comparing two snapshots shows a file added, removed or
  // changed. The excepted file may even be missing.
  Files files;
  for (const std::string& name : w.files()) {
    if (name != except) files[name] = w.read(name);
  }
  return files;
}

// One row of kvz --list --tsv, by its columns.
std::map<std::string, std::string> rowOf(const std::string& listing, const std::string& run) {
  // The header line supplies the keys, so callers do not depend on the order of the columns. An
  // empty listing or an unknown run gives an empty map, on which a caller's at() throws and fails
  // the test.
  const std::vector<std::string> lines = splitLines(listing, "\n");
  if (lines.empty()) return {};
  const std::vector<std::string> columns = splitLines(lines[0], "\t");
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> fields = splitLines(lines[i], "\t");
    // The first field has to equal the name of the answer file; a common beginning is not enough.
    if (fields.empty() || fields[0] != run) continue;
    std::map<std::string, std::string> row;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      row[columns[c]] = c < fields.size() ? fields[c] : "";  // empty fields at the end
    }
    return row;
  }
  return {};
}

// The characters before `text` on its line: where a column begins.
std::size_t columnOf(const std::string& line, const std::string& text) {
  // When the text is missing, `at` is npos, larger than any index, so the second loop condition is
  // what ends the count at the end of the line. The return then gives npos instead of that count.
  const std::size_t at = line.find(text);
  std::size_t characters = 0;
  for (std::size_t i = 0; i < at && i < line.size(); ++i) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped. "Šťastný" takes 10 bytes
    // but counts as 7 characters: of the bytes C5 A0 of Š, only C5 is counted.
    if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++characters;
  }
  return at == std::string::npos ? std::string::npos : characters;
}

// A folder of every standing: complete, broken-off, crashed, running, void, unreadable, and a
// placeholder; the standings of the folder as --tsv writes them.
TEST(RunListing, ListsEveryRunOfTheFolderWithItsStanding) {
  Workspace w;
  writeStudyQuestionnaire(w, items);
  ASSERT_NO_FATAL_FAILURE(completeRun(w, respondent("Šťastný", "Ámos")));
  ASSERT_NO_FATAL_FAILURE(completeRun(w, respondent("Vojtek", "Olga")));
  ASSERT_NO_FATAL_FAILURE(completeRun(w, respondent("Dvořák", "Ivo")));
  // The nonsense line comes before the real journal, so reading fails at the start. The run should
  // still be listed as complete, with its name but without a count of items.
  w.write("DvoIvo.j%1", "nonsense\n" + w.read("DvoIvo.j%1"));
  {
    auto broken = runWaitingAtItem3(w, respondent("Bílá", "Eva"));
    // SIGTERM lets the program end by itself, with code 255, and the run is listed as broken off.
    broken->sendSignal(SIGTERM);
    EXPECT_EQ(broken->wait(), exitedWith(255));
    auto crashed = runWaitingAtItem3(w, respondent("Černý", "Karel"));
    // SIGKILL gives the program no chance to record an end, so the same unfinished run is listed
    // as crashed.
    crashed->sendSignal(SIGKILL);
    EXPECT_EQ(crashed->wait(), killedBy(SIGKILL));
  }
  // An answer file that holds just the placeholder, with no journal beside it: nothing gives a
  // name, a count or a start.
  w.write("PlaHol.s%2", placeholder());
  const ToolRun voided = kvz(w, {"--void", "VojOlg.s%1", "--reason", "špatné jméno"});
  ASSERT_EQ(voided.status, exitedWith(0)) << voided.standardError;

  // This run has to stay alive through the three listings below, or its standing would turn from
  // running to crashed. It is therefore killed only after the last of them.
  auto running = runWaitingAtItem3(w, respondent("Malá", "Jana"));
  // The Czech locale is deliberate here: the words of the --tsv form, such as "broken-off", must
  // stay the same in any language.
  const ToolRun tsv = kvz(w, {"--list", "--tsv"}, czech());
  const ToolRun people = kvz(w, {"--list"});
  const ToolRun lidé = kvz(w, {"--list"}, czech());
  running->sendSignal(SIGKILL);
  running->wait();

  ASSERT_EQ(tsv.status, exitedWith(0)) << tsv.standardError;
  EXPECT_TRUE(tsv.standardOutput.starts_with(
      "answer_file\tname\titems_answered\titems\tstarted\tstanding\treason\n"));
  struct Expected {
    std::string run, name, answered, standing, reason;
  };
  // The rows are looked up by run, so their order here is not a check of the listing's order. The
  // void run keeps its 6 answered items, since voiding hides no answers.
  const Expected expected[] = {
      {"BílEva.s%1", "Bílá Eva", "2", "broken-off", ""},
      {"ČerKar.s%1", "Černý Karel", "2", "crashed", ""},
      {"DvoIvo.s%1", "Dvořák Ivo", "", "complete", ""},  // its result files, its name from them
      {"MalJan.s%1", "Malá Jana", "2", "running", ""},
      {"PlaHol.s%2", "", "", "placeholder", ""},
      {"VojOlg.s%1", "Vojtek Olga", "6", "void", "špatné jméno"},
      {"ŠťaÁmo.s%1", "Šťastný Ámos", "6", "complete", ""},
  };
  // Seven runs and the header make 8 lines; a run listed twice or a stray file taken for a run
  // would break the count.
  EXPECT_EQ(splitLines(tsv.standardOutput, "\n").size(), std::size(expected) + 1)
      << tsv.standardOutput;
  for (const Expected& e : expected) {
    const auto row = rowOf(tsv.standardOutput, e.run);
    ASSERT_FALSE(row.empty()) << e.run << " in " << tsv.standardOutput;
    EXPECT_EQ(row.at("name"), e.name) << e.run;
    EXPECT_EQ(row.at("items_answered"), e.answered) << e.run;
    EXPECT_EQ(row.at("standing"), e.standing) << e.run;
    EXPECT_EQ(row.at("reason"), e.reason) << e.run;
    // The rows without a count are the unreadable journal and the placeholder, for which the
    // number of items and the start are not checked.
    if (!e.answered.empty()) {
      EXPECT_EQ(row.at("items"), std::to_string(items)) << e.run;
      // The prefix ends in the first digit of the hour, so it fits both the complete runs of 10:00
      // and the waiting ones of 11:00.
      EXPECT_TRUE(row.at("started").starts_with("2026-01-05T1")) << e.run;
    }
  }

  // For people: aligned by characters, in English under C.UTF-8 and in Czech under cs_CZ.
  ASSERT_EQ(people.status, exitedWith(0)) << people.standardError;
  ASSERT_EQ(lidé.status, exitedWith(0)) << lidé.standardError;
  struct Shown {
    // A reference, so the two listings must live as long as the table `shown`; both are locals of
    // this test.
    const ToolRun& listing;
    std::vector<std::string> header;
    std::map<std::string, std::string> standings;  // by run
  };
  const Shown shown[] = {
      {people,
       {"ANSWER FILE", "NAME", "ITEMS", "STARTED", "STANDING"},
       {{"BílEva.s%1", "broken off"},
        {"ČerKar.s%1", "crashed"},
        {"MalJan.s%1", "running"},
        {"PlaHol.s%2", "placeholder only"},
        {"VojOlg.s%1", "void: špatné jméno"},
        {"ŠťaÁmo.s%1", "complete"},
        {"DvoIvo.s%1", "complete"}}},
      {lidé,
       {"SOUBOR ODPOVĚDÍ", "JMÉNO", "POLOŽKY", "ZAČÁTEK", "STAV"},
       {{"BílEva.s%1", "přerušen"},
        {"ČerKar.s%1", "spadl"},
        {"MalJan.s%1", "probíhá"},
        {"PlaHol.s%2", "jen rezervace"},
        {"VojOlg.s%1", "vyřazen: špatné jméno"},
        {"ŠťaÁmo.s%1", "dokončen"},
        {"DvoIvo.s%1", "dokončen"}}},
  };
  for (const Shown& s : shown) {
    const std::vector<std::string> lines = splitLines(s.listing.standardOutput, "\n");
    ASSERT_EQ(lines.size(), std::size(expected) + 1) << s.listing.standardOutput;
    const std::string& header = lines[0];
    for (const std::string& title : s.header) {
      EXPECT_NE(header.find(title), std::string::npos) << title << " in " << header;
    }
    // Titles 1 and 4 are the name and the standing. Their columns are measured in characters,
    // since a title such as "SOUBOR ODPOVĚDÍ" has more bytes than characters and byte offsets
    // would differ between lines that look aligned.
    const std::size_t nameColumn = columnOf(header, s.header[1]);
    const std::size_t standingColumn = columnOf(header, s.header[4]);
    for (const auto& [run, standing] : s.standings) {
      const auto line = std::find_if(lines.begin(), lines.end(),
                                     [&](const std::string& l) { return l.starts_with(run); });
      ASSERT_NE(line, lines.end()) << run;
      EXPECT_EQ(columnOf(*line, standing), standingColumn) << *line;
      // The standing is the last column, with a void run's reason after it, and no padding may
      // follow.
      EXPECT_TRUE(line->ends_with(standing)) << *line;
      // One complete run is enough to check the other columns: the name under its title, the count
      // as "6/6", and the start to the minute with a space where --tsv has a T.
      if (run == "ŠťaÁmo.s%1") {
        EXPECT_EQ(columnOf(*line, "Šťastný Ámos"), nameColumn) << *line;
        EXPECT_NE(line->find("6/6"), std::string::npos) << *line;
        EXPECT_NE(line->find("2026-01-05 10:00"), std::string::npos) << *line;
      }
    }
  }

  // Bare --resume keeps its listing of the unfinished runs, in fixed words.
  const ToolRun unfinished = kvz(w, {"--resume"}, czech());
  EXPECT_EQ(unfinished.standardOutput.find("ŠťaÁmo"), std::string::npos);
  EXPECT_EQ(unfinished.standardOutput.find("VojOlg"), std::string::npos) << "complete, if void";
  EXPECT_NE(unfinished.standardOutput.find("BílEva.s%1\tBílá Eva\t2/6\t"), std::string::npos)
      << unfinished.standardOutput;
  EXPECT_NE(unfinished.standardOutput.find("\tbroken-off\n"), std::string::npos);
}

// At a terminal the listing is the same text, and kvz leaves the terminal as it was.
TEST(RunListing, ShowsTheSameListingAtATerminal) {
  Workspace w;
  writeStudyQuestionnaire(w, items);
  ASSERT_NO_FATAL_FAILURE(completeRun(w, respondent("Šťastný", "Ámos")));
  // The piped listing is the reference for the run at the terminal.
  const std::string piped = kvz(w, {"--list"}).standardOutput;
  RunOptions options = inPlainTerminal();
  options.arguments = {"--list"};
  options.environment = {"LC_ALL=C.UTF-8"};
  ProgramRun run(w, options);
  EXPECT_EQ(run.wait(), exitedWith(0));
  // The comparison is exact, so a screen code, a colour or a different line end at the terminal
  // would fail it.
  EXPECT_EQ(run.output(), piped);
  // This also makes sure that the two equal texts are not both empty.
  EXPECT_NE(piped.find("Šťastný Ámos  6/6"), std::string::npos) << piped;
  EXPECT_TRUE(sameTerminalModes(run.modesBefore(), run.terminalModes()));
}

// kvz --void writes one line into the journal and changes nothing else; --resume, kvz-export
// (CSV and SQLite) and kvz-report leave the run out until --unvoid brings it back.
TEST(RunVoid, SetsARunAsideByItsJournalAloneUntilItIsTakenBack) {
  Workspace w;
  writeStudyQuestionnaire(w, items);
  {
    auto broken = runWaitingAtItem3(w, respondent("Bílá", "Eva"));
    broken->sendSignal(SIGTERM);
    EXPECT_EQ(broken->wait(), exitedWith(255));
  }
  ASSERT_NO_FATAL_FAILURE(completeRun(w, respondent("Novák", "Jan")));
  // The exports and reports go to a workspace of their own, so that they do not show up as changes
  // in the snapshots of the study folder.
  Workspace output;
  const std::string database = output.pathOf("study.sqlite");
  // Each call gets a CSV folder of its own but writes to the same database. The database thus
  // shows whether a later export takes out a run that an earlier one stored.
  const auto exportCsv = [&](const std::string& folder) {
    const ToolRun run = runTool(w.path(), KVZ_EXPORT_BINARY,
                                {"--csv", output.pathOf(folder), "--sqlite", database, "."});
    EXPECT_EQ(run.status, exitedWith(0)) << run.standardError;
    return std::pair{readCsv(output.read(folder + "/runs.csv")),
                     readCsv(output.read(folder + "/unfinished.csv"))};
  };
  const auto storedRuns = [&] {
    const SqliteFile db(database);
    return db.query("SELECT run FROM runs", {}).size();
  };
  // Only Novák's run is complete; the broken-off one belongs to unfinished.csv.
  ASSERT_EQ(exportCsv("before").first.rows.size(), 1u);
  ASSERT_EQ(storedRuns(), 1u);

  // One unfinished and one complete run, the first named by its answer file and the second by its
  // journal: --void takes either name.
  const std::pair<std::string, std::string> named[] = {{"BílEva.s%1", "BílEva.j%1"},
                                                       {"NovJan.j%1", "NovJan.j%1"}};
  for (const auto& [run, journal] : named) {
    SCOPED_TRACE(run);
    const Files others = everyFileBut(w, journal);
    const std::string before = w.read(journal);
    const ToolRun voided = kvz(w, {"--void", "--reason=omyl v registraci", run});
    ASSERT_EQ(voided.status, exitedWith(0)) << voided.standardError;
    EXPECT_TRUE(everyFileBut(w, journal) == others) << "only the journal changes";
    const std::string after = w.read(journal);
    // The old journal must be an exact prefix of the new one, which proves that the line was
    // appended. It is an ASSERT because the substr below needs the longer text.
    ASSERT_TRUE(after.starts_with(before));
    // Only the end of the new line is compared; the fields before the 0 are left open.
    EXPECT_TRUE(after.substr(before.size()).ends_with("\t0\tvoid\tomyl v registraci\n"))
        << after.substr(before.size());

    const ToolRun again = kvz(w, {"--void", run});
    EXPECT_EQ(again.status, exitedWith(1));
    // The message repeats the name as it was given, so for the second run it names the journal.
    EXPECT_EQ(again.standardError, "kvz: " + run + ": the run is void already\n");
    EXPECT_EQ(w.read(journal), after) << "a refusal writes nothing";
  }
  const ToolRun resumed = kvz(w, {"--resume", "BílEva.s%1"}, czech());
  EXPECT_EQ(resumed.status, exitedWith(1));
  EXPECT_EQ(resumed.standardError,
            "kvz: BílEva.s%1: běh je vyřazen (kvz --unvoid BílEva.s%1 ho vrátí)\n");
  // An empty standard output shows that the refusal came before the questionnaire wrote anything.
  EXPECT_EQ(resumed.standardOutput, "");

  const auto [runs, unfinished] = exportCsv("void");
  // The complete run has moved from runs.csv to unfinished.csv, where the checks below find both
  // runs with "void" as their end.
  EXPECT_TRUE(runs.rows.empty()) << "a void run is no complete run";
  EXPECT_EQ(rowsWhere(unfinished, "run", "NovJan.s%1").at(0).at("ended"), "void");
  EXPECT_EQ(rowsWhere(unfinished, "run", "BílEva.s%1").at(0).at("ended"), "void");
  // The broken-off run could be resumed before; the resume column must now say that it is void.
  EXPECT_EQ(rowsWhere(unfinished, "run", "BílEva.s%1").at(0).at("resume"), "void");
  // The first export stored one run in this same file, so 0 means that the export removed it.
  EXPECT_EQ(storedRuns(), 0u) << "the database keeps no void run among its runs";
  {
    const SqliteFile db(database);
    EXPECT_EQ(db.query("SELECT ended FROM unfinished WHERE run = 'NovJan.s%1'", {}),
              (std::vector<std::vector<std::string>>{{"void"}}));
  }
  const ToolRun report = runTool(w.path(), KVZ_REPORT_BINARY, {"-o", output.pathOf("pages"), "."});
  // The page takes the name of the answer file with "-" in place of "%".
  EXPECT_FALSE(output.exists("pages/NovJan.s-1.html")) << report.standardError;
  // A report on the whole folder just passes over a void run, but asking for that run by name is
  // refused with exit code 1.
  const ToolRun asked =
      runTool(w.path(), KVZ_REPORT_BINARY, {"-o", output.pathOf("asked"), "NovJan.s%1"});
  EXPECT_EQ(asked.status, exitedWith(1));
  EXPECT_NE(asked.standardError.find("NovJan.s%1: the run is void (kvz --unvoid takes it back)"),
            std::string::npos)
      << asked.standardError;

  const ToolRun unvoided = kvz(w, {"--unvoid", "NovJan.s%1"});
  ASSERT_EQ(unvoided.status, exitedWith(0)) << unvoided.standardError;
  EXPECT_EQ(exportCsv("unvoid").first.rows.size(), 1u);
  EXPECT_EQ(storedRuns(), 1u) << "taken back, stored once";
  // A second export with nothing changed must replace the stored run and not add it again.
  EXPECT_EQ(exportCsv("again").first.rows.size(), 1u);
  EXPECT_EQ(storedRuns(), 1u);
  // The same folder as before, so the page exists now only because the run was taken back.
  const ToolRun reported =
      runTool(w.path(), KVZ_REPORT_BINARY, {"-o", output.pathOf("pages"), "."});
  EXPECT_EQ(reported.status, exitedWith(0)) << reported.standardError;
  EXPECT_TRUE(output.exists("pages/NovJan.s-1.html")) << reported.standardError;
  const ToolRun notVoid = kvz(w, {"--unvoid", "NovJan.s%1"});
  EXPECT_EQ(notVoid.status, exitedWith(1));
  EXPECT_EQ(notVoid.standardError, "kvz: NovJan.s%1: the run is not void\n");
}

// A run without a journal gets one that holds only the void line; a run being written cannot
// be voided; names that are no run are refused.
TEST(RunVoid, GivesARunWithoutAJournalOneAndRefusesARunningOne) {
  Workspace w;
  writeStudyQuestionnaire(w, items);
  ASSERT_NO_FATAL_FAILURE(completeRun(w, respondent("Novák", "Jan")));
  w.remove("NovJan.j%1");
  // Taken after the journal's removal, so that the new journal is the only difference --void may
  // make.
  const Files others = everyFileBut(w, "NovJan.j%1");
  ASSERT_EQ(kvz(w, {"--void", "NovJan.s%1"}).status, exitedWith(0));
  EXPECT_TRUE(everyFileBut(w, "NovJan.j%1") == others) << "only the journal changes";
  const std::vector<std::string> lines = splitLines(w.read("NovJan.j%1"), "\n");
  ASSERT_EQ(lines.size(), 1u);
  // Without --reason the last field is empty, but its tab is still written.
  EXPECT_TRUE(lines[0].ends_with("\t0\tvoid\t")) << lines[0];
  EXPECT_EQ(rowOf(kvz(w, {"--list", "--tsv"}).standardOutput, "NovJan.s%1").at("standing"), "void");
  // The journal now holds no record of the run itself, so the name and the standing "complete"
  // must come from the result files.
  ASSERT_EQ(kvz(w, {"--unvoid", "NovJan.s%1"}).status, exitedWith(0));
  const auto row = rowOf(kvz(w, {"--list", "--tsv"}).standardOutput, "NovJan.s%1");
  EXPECT_EQ(row.at("standing"), "complete");
  EXPECT_EQ(row.at("name"), "Novák Jan") << "from the answer file, in UTF-8";

  auto running = runWaitingAtItem3(w, respondent("Bílá", "Eva"));
  // The run is blocked at item 3 and writes nothing, so the journal can be compared before and
  // after the refusal.
  const std::string journal = w.read("BílEva.j%1");
  const ToolRun refused = kvz(w, {"--void", "BílEva.s%1"});
  EXPECT_EQ(refused.status, exitedWith(1));
  EXPECT_EQ(refused.standardError,
            "kvz: BílEva.s%1: the run is still going (its journal is locked)\n");
  EXPECT_EQ(w.read("BílEva.j%1"), journal);
  // The run is killed only now, because the lock that caused the refusal lasts no longer than its
  // process.
  running->sendSignal(SIGKILL);
  running->wait();

  // In order: a well-formed name without a run, a file of the folder that is no run, and a reason
  // whose tab would split the field of the journal line.
  const std::pair<std::vector<std::string>, std::string> refusals[] = {
      {{"--void", "NovJan.s%9"}, "kvz: NovJan.s%9: no such run in this folder\n"},
      {{"--void", "kvz.cfg"},
       "kvz: kvz.cfg: not the name of a run's answer file or journal here\n"},
      {{"--void", "NovJan.s%1", "--reason", "a\tb"},
       "kvz: NovJan.s%1: the reason must be one line of UTF-8 text of at most 1000 bytes\n"},
  };
  for (const auto& [arguments, message] : refusals) {
    const ToolRun run = kvz(w, arguments);
    EXPECT_EQ(run.status, exitedWith(1)) << message;
    EXPECT_EQ(run.standardError, message);
  }
  // Wrong usage gives exit code 2, unlike the refusals above with 1: --void without a run, two
  // commands at once, and --tsv without --list.
  EXPECT_EQ(kvz(w, {"--void"}).status, exitedWith(2));
  EXPECT_EQ(kvz(w, {"--list", "--void", "x"}).status, exitedWith(2));
  EXPECT_EQ(kvz(w, {"--tsv"}).status, exitedWith(2));
  // The refused --void of NovJan.s%9 must not have created a journal for it.
  EXPECT_FALSE(w.exists("NovJan.j%9"));
}

// Codes of 28, 29 and 30 characters give names cut by the rule of result_file_name: such runs
// are listed, voided, taken back, exported and reported.
TEST(RunListing, ListsVoidsExportsAndReportsRunsOfCutNames) {
  Workspace w;
  writeStudyQuestionnaire(w, items);
  // This run only supplies the answer file that makes the name NovJan taken in the folders below.
  ASSERT_NO_FATAL_FAILURE(completeRun(w, respondent("Novák", "Jan")));
  struct Case {
    std::string disambiguation;  // makes the code 28, 29 or 30 characters long
    std::string answerFile;
  };
  // "NovJan" and 22, 23 or 24 letters make 28, 29 or 30 characters. The names keep the first 28
  // and ".s", without a "%" and number, so the three cases lead to the same file name.
  const Case cases[] = {
      {"ABCDEFGHIJKLMNOPQRSTUV", "NovJanABCDEFGHIJKLMNOPQRSTUV.s"},
      {"ABCDEFGHIJKLMNOPQRSTUVW", "NovJanABCDEFGHIJKLMNOPQRSTUV.s"},
      {"ABCDEFGHIJKLMNOPQRSTUVWX", "NovJanABCDEFGHIJKLMNOPQRSTUV.s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.disambiguation);
    // A fresh folder for each case, since the equal file names would otherwise collide.
    Workspace run;
    writeStudyQuestionnaire(run, items);
    // With this file in place kvz asks for a disambiguation, and the extra typed line answers that
    // question. Without it the line would be taken as the age.
    run.write("NovJan.s%1", w.read("NovJan.s%1"));
    ASSERT_NO_FATAL_FAILURE(completeRun(run, respondent("Novák", "Jan"), {c.disambiguation}));
    ASSERT_TRUE(run.exists(c.answerFile));
    // The journal's name differs only in the last letter: ".s" becomes ".j".
    const std::string journal = c.answerFile.substr(0, c.answerFile.size() - 1) + "j";
    ASSERT_TRUE(run.exists(journal));
    // Leaves the run with the cut name as the only one to list and export.
    run.remove("NovJan.s%1");
    EXPECT_EQ(rowOf(kvz(run, {"--list", "--tsv"}).standardOutput, c.answerFile).at("standing"),
              "complete");
    const ToolRun exported =
        runTool(run.path(), KVZ_EXPORT_BINARY, {"--csv", run.pathOf("csv"), "."});
    ASSERT_EQ(exported.status, exitedWith(0)) << exported.standardError;
    EXPECT_EQ(rowsWhere(readCsv(run.read("csv/runs.csv")), "run", c.answerFile).size(), 1u);
    const ToolRun reported = runTool(run.path(), KVZ_REPORT_BINARY, {"-o", run.pathOf("out"), "."});
    EXPECT_EQ(reported.status, exitedWith(0)) << reported.standardError;
    EXPECT_NE(run.read("out/" + c.answerFile + ".html").find("Novák Jan"), std::string::npos);
    // Eleven entries, a folder counting as one. The check has to stand before the second export,
    // which adds csv2.
    EXPECT_EQ(run.files().size(), 4u + 5u + 2u);  // questionnaire, the run, csv, out

    // Voided by the name of the journal and taken back below by the name of the answer file, so
    // both cut names must lead to the run.
    ASSERT_EQ(kvz(run, {"--void", journal}).status, exitedWith(0));
    EXPECT_EQ(rowOf(kvz(run, {"--list", "--tsv"}).standardOutput, c.answerFile).at("standing"),
              "void");
    ASSERT_EQ(runTool(run.path(), KVZ_EXPORT_BINARY, {"--csv", run.pathOf("csv2"), "."}).status,
              exitedWith(0));
    EXPECT_TRUE(readCsv(run.read("csv2/runs.csv")).rows.empty());
    EXPECT_EQ(rowsWhere(readCsv(run.read("csv2/unfinished.csv")), "run", c.answerFile).size(), 1u);
    ASSERT_EQ(kvz(run, {"--unvoid", c.answerFile}).status, exitedWith(0));
    EXPECT_EQ(rowOf(kvz(run, {"--list", "--tsv"}).standardOutput, c.answerFile).at("standing"),
              "complete");
  }
}

}  // namespace
}  // namespace kvztest
