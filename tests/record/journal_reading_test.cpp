// The journal read back as records of its events, over bytes in memory.
#include "record/journal_reading.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

#include "record/journal_layout.h"
#include "record/resume_rule.h"
#include "record/run_standing.h"

namespace {

// Checks the journal from its bytes to what they say about a run. readJournalRecords turns each
// line into a typed record, summarizeJournal folds the records into a summary, and runStandingOf
// and resumeRefusalOf judge that summary. The first tests compare single records, numbers and key
// codes; the later ones build journals line by line with lineOf and follow them through the whole
// chain.
const std::string time0 = "2026-12-23T09:15:02.431+01:00";

// Adds the time, 12 milliseconds and the LF. It escapes nothing, so `rest` must already have its
// tabs and escapes as they stand in a journal.
std::string lineOf(const std::string& rest) {
  return time0 + "\t12\t" + rest + "\n";
}

struct RecordCase {
  std::string title;
  std::string line;  // after TIME and MS, without the LF
  // A variant of the record types, so comparing it checks the kind of the record as well as its
  // fields.
  JournalEvents expected;
};

// A line short of fields its event needs becomes JournalOther with the event name alone, while
// fields beyond the known ones are ignored. A field that is no number gives nullopt and leaves the
// rest of the record intact. An empty field still counts: "void" with a tab after it is a void
// without a reason, and "void" alone is short.
const RecordCase recordCases[] = {
    {"StartOfFormat1", "start\t1\t0.9.0\t/home/lab\t60\t0\tpolozky.txt\t\tnormy.kam\tab12",
     JournalStart{1, "0.9.0", "/home/lab", 60, 0, "polozky.txt", "", "normy.kam", "ab12", ""}},
    {"StartOfFormat2",
     "start\t2\t1.0.0\t/lab\t60\t0\ti\tp\tn\tab12\t0123456789abcdef0123456789abcdef",
     JournalStart{2, "1.0.0", "/lab", 60, 0, "i", "p", "n", "ab12",
                  "0123456789abcdef0123456789abcdef"}},
    {"StartOfALaterFormatWithMoreFields", "start\t3\tv\tf\t1\t0\ti\tp\tn\td\tid\tlater",
     JournalStart{3, "v", "f", 1, 0, "i", "p", "n", "d", "id"}},
    {"StartWithANumberThatIsNone", "start\t1\tv\tf\tsixty\t 0\ti\tp\tn\td",
     JournalStart{1, "v", "f", std::nullopt, std::nullopt, "i", "p", "n", "d", ""}},
    {"StartShort", "start\t1\t0.9.0", JournalOther{"start"}},
    {"Reply", "reply\tsurname\tNov\\\\ák\\t\t4e6f76",
     JournalReply{"surname", "Nov\\ák\t", "4e6f76"}},
    {"ReplyWithoutTypedBytes", "reply\tage\t30", JournalReply{"age", "30", ""}},
    {"File", "file\titems\tpolozky.txt\tff00", JournalFile{"items", "polozky.txt", "ff00"}},
    {"FileOfTheInputStream", "file\tinstructions\t\t", JournalFile{"instructions", "", ""}},
    {"Shown", "shown\t7\t12\t-3\t33302", JournalShown{7, 12, -3, 33302}},
    {"KeyAccepted", "key\t7\t50\taccepted\t33302\t33305\t3\t2875",
     JournalKey{7, 50, true, 33302, 33305, 3, 2875}},
    {"KeyRefused", "key\t7\t0\trefused\t33302\t33303\t1\t900",
     JournalKey{7, 0, false, 33302, 33303, 1, 900}},
    {"KeyOfAnotherVerdictIsRefused", "key\t7\t55\tmaybe\t1\t2\t3\tx",
     JournalKey{7, 55, false, 1, 2, 3, std::nullopt}},
    {"KeyShort", "key\t7\t50\taccepted", JournalOther{"key"}},
    {"Resume", "resume\t0.9.1\t8\tnormy.kam", JournalResume{"0.9.1", 8, "normy.kam"}},
    {"ResumeOfFewerFields", "resume", JournalResume{"", std::nullopt, ""}},
    {"Complete", "complete\tA.s%1\tA.v%1\tA.h%1\tA.c%1", JournalEnd{"complete", "A.s%1"}},
    {"Failed", "failed\t162", JournalEnd{"failed", "162"}},
    {"BrokenOff", "broken-off\tSIGTERM", JournalEnd{"broken-off", "SIGTERM"}},
    {"EndWithoutItsField", "broken-off", JournalEnd{"broken-off", ""}},
    {"Void", "void\tšpatné jméno\\t", JournalVoid{true, "špatné jméno\t"}},
    {"VoidWithoutAReason", "void\t", JournalVoid{true, ""}},
    {"Unvoid", "unvoid\tomyl", JournalVoid{false, "omyl"}},
    {"VoidShort", "void", JournalOther{"void"}},
    {"AnEventOfALaterFormat", "pause\t3", JournalOther{"pause"}},
    {"Results", "results\tA.s%1\td1\tA.v%1\td2\tA.h%1\td3\tA.c%1\td4\tlater",
     JournalResults{{"A.s%1", "A.v%1", "A.h%1", "A.c%1"}, {"d1", "d2", "d3", "d4"}}},
    {"ResultsShort", "results\tA.s%1\td1", JournalOther{"results"}},
};

TEST(JournalRecords, EachLineIsTheRecordOfItsEvent) {
  for (const RecordCase& c : recordCases) {
    const JournalRecords journal = readJournalRecords(lineOf(c.line));
    // Stops the test here, since records[0] below needs one record.
    ASSERT_EQ(journal.records.size(), 1u) << c.title;
    EXPECT_EQ(journal.badLine, 0) << c.title;
    const JournalRecord& record = journal.records[0];
    EXPECT_EQ(record.time, time0) << c.title;
    EXPECT_EQ(record.milliseconds, 12) << c.title;
    // The message gives both variant indexes, which tells a record of the wrong kind from one with
    // a wrong field.
    EXPECT_TRUE(record.event == c.expected)
        << c.title << ": kind " << record.event.index() << ", expected " << c.expected.index();
  }
}

TEST(JournalRecords, ReadUpToTheLastCompleteLineAndStopAtABadOne) {
  const std::string first = lineOf("shown\t1\t5\t2\t100");
  const std::string second = lineOf("key\t1\t49\taccepted\t100\t102\t2\t2100");
  struct Case {
    std::string title, bytes;
    // How many records come before the reading stops.
    std::size_t records;
    bool cut;
    // Counted from 1; 0 when no complete line was bad.
    int badLine;
  };
  // Only an LF completes a line: LastLineCut lacks nothing but its LF and is still not taken. A
  // cut last line is no bad line, so the two outcomes are reported apart.
  const Case cases[] = {
      {"Whole", first + second, 2, false, 0},
      {"LastLineCut", first + second.substr(0, second.size() - 1), 1, true, 0},
      {"CutInTheTime", first + second.substr(0, 10), 1, true, 0},
      {"Empty", "", 0, false, 0},
      {"BadSecondLine", first + "nonsense\n" + second, 1, false, 2},
      {"UnknownEscape", first + lineOf("reply\tsurname\tNov\\ak"), 1, false, 2},
      {"EscapeCutAtTheLineEnd", lineOf("reply\tsurname\tNov\\"), 0, false, 1},
      {"CarriageReturnIsPartOfTheField", first + time0 + "\t12\tfailed\t2\r\n", 2, false, 0},
  };
  for (const Case& c : cases) {
    const JournalRecords journal = readJournalRecords(c.bytes);
    EXPECT_EQ(journal.records.size(), c.records) << c.title;
    EXPECT_EQ(journal.endsInCutLine, c.cut) << c.title;
    EXPECT_EQ(journal.badLine, c.badLine) << c.title;
  }
  const JournalRecords journal = readJournalRecords(first + time0 + "\t12\tfailed\t2\r\n");
  // The CR before the LF is not dropped; it stays at the end of the field.
  EXPECT_TRUE(journal.records[1].event == JournalEvents(JournalEnd{"failed", "2\r"}));
}

TEST(JournalRecords, NumbersAreWhatTheJournalWrites) {
  struct Case {
    std::string text;
    JournalNumber number;
  };
  // The last number taken has 18 digits. The 19-digit one is refused although it would fit a
  // signed 64-bit integer, and so are blanks, a plus sign and a decimal point.
  const Case cases[] = {{"0", 0},
                        {"210", 210},
                        {"-7", -7},
                        {"123456789012345678", 123456789012345678},
                        {"1234567890123456789", std::nullopt},
                        {"", std::nullopt},
                        {"-", std::nullopt},
                        {" 1", std::nullopt},
                        {"+1", std::nullopt},
                        {"$1", std::nullopt},
                        {"1 ", std::nullopt},
                        {"1.0", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(journalNumberOf(c.text), c.number) << c.text;
}

// A key line holds the character code of the key, so 49 is '1' and stands for answer 1.
TEST(JournalRecords, TheKeyCodesOfTheAnswersAreTheAnswers) {
  EXPECT_EQ(answerOfKeyCode('1'), 1);
  EXPECT_EQ(answerOfKeyCode('2'), 2);
  EXPECT_EQ(answerOfKeyCode('3'), 3);
  // '0' and '4' are the neighbours of the accepted range; the number 0 is a different code from
  // the character '0'.
  for (const int code : std::initializer_list<int>{0, '0', '4', 'a', 27, 255, -1})
    EXPECT_FALSE(answerOfKeyCode(code)) << code;
}

// What a journal says about its run, from the records of a run resumed once and broken off.
TEST(JournalSummary, TakesTheRepliesTheAnswersInOrderAndTheEnding) {
  std::string bytes = lineOf("start\t1\t0.9.0\t/lab\t3\t0\ti\tp\tn\tcfg");
  // "age" and "disambiguation" are replied to twice on purpose: the two are summed up differently
  // below. The date comes last.
  for (const std::string reply :
       {"surname\tNovák", "first-name\tJan", "gender\t1", "disambiguation\t2", "disambiguation\t3",
        "age\tx", "age\t30", "biologist\t0", "date\t1.1."}) {
    bytes += lineOf("reply\t" + reply + "\t00");
  }
  // Two digests for the same file role, to show which of them the summary keeps.
  bytes += lineOf("file\titems\ti\td1") + lineOf("file\titems\ti\td2");
  // Item 1 is refused once and then accepted; only the accepted key may count as an answer.
  bytes += lineOf("key\t1\t0\trefused\t1\t1\t0\t5") + lineOf("key\t1\t49\taccepted\t1\t3\t2\t9");
  // A failure followed by a resume, so that the ending must come from a later line.
  bytes += lineOf("failed\t100") + lineOf("resume\t0.9.0\t2\tn");
  bytes += lineOf("key\t2\t51\taccepted\t1\t3\t4\t9") + lineOf("broken-off\tbreak-key");
  const JournalRecords journal = readJournalRecords(bytes);
  const JournalSummary summary = summarizeJournal(journal);
  EXPECT_TRUE(summary.started);
  EXPECT_EQ(summary.start.items, 3);
  EXPECT_EQ(summary.start.configDigest, "cfg");
  EXPECT_TRUE(summary.registered);
  EXPECT_EQ(summary.surname, "Novák");
  // The later reply replaces "x", whereas the disambiguation replies are all kept in order.
  EXPECT_EQ(summary.age, "30");
  EXPECT_EQ(summary.disambiguation, (std::vector<std::string>{"2", "3"}));
  // The first digest stays; the second file line does not replace it.
  EXPECT_EQ(summary.itemsDigest, "d1");
  EXPECT_EQ(summary.answeredItems, 2);
  EXPECT_TRUE(summary.answersInOrder);
  // Key codes as the journal has them, 49 and 51, not yet the answers 1 and 3.
  EXPECT_EQ(summary.answers, (std::vector<int>{'1', '3'}));
  // Taken from the line's own field: the second key line has the times 1 and 3, whose difference
  // is 2, but its field says 4.
  EXPECT_EQ(summary.itemSeconds, (std::vector<int>{2, 4}));
  EXPECT_EQ(summary.resumes, 1);
  // The "failed" before the resume no longer counts.
  EXPECT_EQ(summary.ending, JournalEvent::brokenOff);
  EXPECT_EQ(runStandingText(runStandingOf(&summary, false, true), &summary), "broken-off");
  // With the second argument true the run is running, whatever ending its journal holds.
  EXPECT_EQ(runStandingOf(&summary, true, true), RunStanding::running);

  // An accepted key out of the items' order; a journal that does not begin with its start.
  const JournalSummary outOfOrder =
      summarizeJournal(readJournalRecords(lineOf("key\t2\t49\taccepted\t1\t3\t2\t9")));
  EXPECT_FALSE(outOfOrder.started);
  EXPECT_FALSE(outOfOrder.answersInOrder);
  // The first accepted key is for item 2, so not even one item counts as answered in order.
  EXPECT_EQ(outOfOrder.answeredItems, 0);
}

// A run is complete once its journal holds results (or complete), however its last wait ended;
// one that ended before the date was replied to cannot be taken up; a line of an event this
// reader does not know changes nothing.
TEST(JournalSummary, TheResultsLineMakesARunCompleteHoweverItsLastWaitEnded) {
  const std::string started =
      lineOf("start\t2\t1.0.0\t/lab\t3\t0\ti\tp\tn\tcfg\t0123456789abcdef0123456789abcdef");
  // The reply to "date" is the one that completes the registration; the cases that leave it out
  // are the ones not yet registered.
  const std::string registered = lineOf("reply\tgender\tM\t4d") + lineOf("reply\tdate\t1.1.\t31");
  const std::string results = lineOf("results\tA.s%1\td1\tA.v%1\td2\tA.h%1\td3\tA.c%1\td4");
  const std::string unknown = lineOf("pause\t3\tlater");
  struct Case {
    const char* title;
    std::string bytes;
    // Standing and refusal come from separate functions over the same summary, so each case says
    // what both must answer.
    RunStanding standing;
    ResumeRefusal refusal;
  };
  // The first three cases differ only in what follows the results line: a hang-up, nothing, or a
  // complete line. None of them may change the standing. UnknownEventsSkipped puts its extra lines
  // before and after the registration.
  const Case cases[] = {
      {"ResultsThenHangUp", started + registered + results + lineOf("broken-off\tSIGHUP"),
       RunStanding::complete, ResumeRefusal::complete},
      {"ResultsThenKilled", started + registered + results, RunStanding::complete,
       ResumeRefusal::complete},
      {"ResultsThenComplete", started + registered + results + lineOf("complete\tA.s%1"),
       RunStanding::complete, ResumeRefusal::complete},
      {"CompleteOfFormat2", started + registered + lineOf("complete\tA.s%1"), RunStanding::complete,
       ResumeRefusal::complete},
      {"UnknownEventsSkipped",
       started + unknown + registered + unknown + lineOf("broken-off\tSIGHUP"),
       RunStanding::brokenOff, ResumeRefusal::none},
      {"KilledBeforeTheDate", started + lineOf("reply\tgender\tM\t4d"),
       RunStanding::registrationIncomplete, ResumeRefusal::registrationIncomplete},
      {"FailedBeforeTheDate", started + lineOf("failed\t100"), RunStanding::registrationIncomplete,
       ResumeRefusal::registrationIncomplete},
      {"BrokenOffAfterRegistration", started + registered + lineOf("broken-off\tbreak-key"),
       RunStanding::brokenOff, ResumeRefusal::none},
  };
  for (const Case& c : cases) {
    const JournalRecords journal = readJournalRecords(c.bytes);
    // Reading stops at a bad line, so a slip in a case's text would otherwise have the checks
    // below judge a shorter journal.
    ASSERT_EQ(journal.badLine, 0) << c.title;
    const JournalSummary summary = summarizeJournal(journal);
    EXPECT_EQ(runStandingOf(&summary, false, false), c.standing) << c.title;
    EXPECT_EQ(resumeRefusalOf(summary), c.refusal) << c.title;
  }
  // An empty answer file without a journal: a registration that never got its journal.
  EXPECT_EQ(runStandingOf(nullptr, false, false, true), RunStanding::registrationIncomplete);
  // The null summary stands for a run without a journal. Without the fourth argument it counts as
  // complete; with it set, as above, the registration is incomplete.
  EXPECT_EQ(runStandingOf(nullptr, false, false), RunStanding::complete);
}

// The void and unvoid lines stand beside the run's own: the latest of them says whether the
// run is set aside, and the run keeps its ending, its last time and so its standing otherwise.
TEST(JournalSummary, TheLatestVoidOrUnvoidLineSaysWhetherTheRunIsSetAside) {
  const std::string started =
      lineOf("start\t2\t1.0.0\t/lab\t3\t0\ti\tp\tn\tcfg\t0123456789abcdef0123456789abcdef");
  const std::string complete = lineOf("complete\tA.s%1\tA.v%1\tA.h%1\tA.c%1");
  // This line and the next carry times later than time0, so that lastTime can show they are left
  // out of the run's own lines.
  const std::string voidLine = "2027-01-02T08:00:00.000+01:00\t0\tvoid\twrong name\n";
  const std::string unvoidLine = "2027-01-03T08:00:00.000+01:00\t0\tunvoid\t\n";
  struct Case {
    const char* title;
    std::string bytes;
    bool voided;
    RunStanding standing;
  };
  // Once a void is taken back the standing is again what the run's own lines give: complete with
  // its complete line, registrationIncomplete for a start alone, and placeholder where the journal
  // has no start.
  const Case cases[] = {
      {"CompleteRunVoided", started + complete + voidLine, true, RunStanding::voided},
      {"VoidTakenBack", started + complete + voidLine + unvoidLine, false, RunStanding::complete},
      {"VoidAgain", started + complete + voidLine + unvoidLine + voidLine, true,
       RunStanding::voided},
      {"CrashedRunVoided", started + voidLine, true, RunStanding::voided},
      {"CrashedRunTakenBack", started + voidLine + unvoidLine, false,
       RunStanding::registrationIncomplete},
      {"OnlyAVoidLine", voidLine, true, RunStanding::voided},
      {"OnlyTakenBackOfAPlaceholder", voidLine + unvoidLine, false, RunStanding::placeholder},
  };
  for (const Case& c : cases) {
    const JournalRecords journal = readJournalRecords(c.bytes);
    const JournalSummary summary = summarizeJournal(journal);
    EXPECT_EQ(summary.voided, c.voided) << c.title;
    EXPECT_EQ(runStandingOf(&summary, false, true), c.standing) << c.title;
    // A journal of void and unvoid lines alone has no last line of the run's own to compare.
    if (summary.started) {
      EXPECT_EQ(summary.lastTime, time0) << c.title << ": the run's own last line";
      // The void and unvoid lines do not contain the word "complete", so finding it in the bytes
      // means that the run's ending line is there.
      EXPECT_EQ(summary.ending.empty(), c.bytes.find("complete") == std::string::npos) << c.title;
    }
  }
  const JournalSummary voided = summarizeJournal(readJournalRecords(started + voidLine));
  EXPECT_EQ(voided.voidReason, "wrong name");
  // The time of the void line itself, kept apart from the run's last time.
  EXPECT_EQ(voided.voidTime, "2027-01-02T08:00:00.000+01:00");
  // Being set aside is the refusal given, although this run also never finished its registration.
  EXPECT_EQ(resumeRefusalOf(voided), ResumeRefusal::voided);
}

TEST(RunStandings, EachStandingHasOneFixedWord) {
  // Both loops go by reference, since the checks compare the addresses of the table's entries.
  for (const RunStandingEntry& entry : runStandings) {
    // The lookup must return this very entry, so two entries with the same standing would fail
    // here for one of them.
    EXPECT_EQ(&runStandingEntry(entry.standing), &entry);
    for (const RunStandingEntry& other : runStandings) {
      if (&other != &entry) {
        EXPECT_NE(entry.word, other.word);
      }
    }
  }
  // These two words are also event names in the journal, so changing either side alone breaks the
  // match.
  EXPECT_EQ(runStandingWord(RunStanding::voided), JournalEvent::voided);
  EXPECT_EQ(runStandingWord(RunStanding::brokenOff), JournalEvent::brokenOff);
}

}  // namespace
