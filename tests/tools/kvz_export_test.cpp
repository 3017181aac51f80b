// kvz-export, run as the real program on folders of runs that the real kvz made: the tables
// compared field by field with what was typed and answered and with kvz's own result files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "record/journal_reading.h"
#include "support/program_run.h"
#include "support/questionnaire.h"
#include "support/screens.h"
#include "support/study_folder.h"
#include "support/texts.h"
#include "support/tool_run.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

// The scales as the columns' names write them: in lower case, as every name of the export.
const std::vector<std::string> scaleNames = {
    "a",  "b",  "c", "e",  "f",  "g",  "h",  "i",  "l",  "m",  "n",  "o",  "q1",  "q2",
    "q3", "q4", "x", "t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9", "t10", "t11"};

struct Exported {
  ToolRun run;
  CsvTable runs, answers, unfinished;
};

// kvz-export --csv OUT FOLDER... with the output in `output`.
Exported exportStudy(const Workspace& output, const std::vector<std::string>& folders,
                     std::vector<std::string> options = {}) {
  std::vector<std::string> arguments = {"--csv", output.pathOf("out")};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.insert(arguments.end(), folders.begin(), folders.end());
  Exported exported;
  exported.run = runTool(output.path(), KVZ_EXPORT_BINARY, arguments);
  if (!std::filesystem::exists(output.pathOf("out/runs.csv"))) return exported;
  exported.runs = readCsv(output.read("out/runs.csv"));
  exported.answers = readCsv(output.read("out/answers.csv"));
  exported.unfinished = readCsv(output.read("out/unfinished.csv"));
  return exported;
}

std::string canonical(const Workspace& workspace) {
  return std::filesystem::canonical(workspace.path()).string();
}

std::map<std::string, std::string> onlyRow(const CsvTable& table) {
  EXPECT_EQ(table.rows.size(), 1u);
  return table.rows.empty() ? std::map<std::string, std::string>{} : table.rows.front();
}

// The values of a result file (UTF-8), split at every ", ".
std::vector<std::string> valuesOf(const Workspace& workspace, const std::string& name) {
  return resultFields(workspace.read(name));
}

// ----- The respondent's texts

struct TextCase {
  const char* name;
  Respondent respondent;
  std::string answerFile;
  std::string code, fullName;
  bool keepJournal;
};

void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.name;
}

class RespondentTexts : public testing::TestWithParam<TextCase> {};

// Czech letters, a comma with a blank, a quote and blanks at both ends of a name and the date,
// with the journal and without it: every text comes out as typed, in UTF-8.
TEST_P(RespondentTexts, ComeOutAsTyped) {
  const TextCase& c = GetParam();
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, c.respondent, studyAnswers(36));
  ASSERT_TRUE(folder.exists(c.answerFile)) << testing::PrintToString(folder.files());
  if (!c.keepJournal) folder.remove(journalNameOf(c.answerFile));

  Workspace output;
  const Exported exported = exportStudy(output, {folder.path()}, {"--station", "lab-3"});
  ASSERT_EQ(exported.run.status, exitedWith(0)) << exported.run.standardError;
  const auto row = onlyRow(exported.runs);
  EXPECT_EQ(row.at("station"), "lab-3");
  EXPECT_EQ(row.at("folder"), canonical(folder));
  EXPECT_EQ(row.at("run"), c.answerFile);
  EXPECT_EQ(row.at("code"), c.code);
  EXPECT_EQ(row.at("name"), c.fullName);
  EXPECT_EQ(row.at("gender"), c.respondent.gender);
  EXPECT_EQ(row.at("gender_text"), c.respondent.gender);
  EXPECT_EQ(row.at("age"), c.respondent.age);
  EXPECT_EQ(row.at("biologist"), c.respondent.biologist);
  EXPECT_EQ(row.at("date"), c.respondent.date);
  EXPECT_EQ(row.at("items"), "36");
  const bool ambiguous = c.fullName.find(", ") != std::string::npos ||
                         c.respondent.date.find(", ") != std::string::npos;
  EXPECT_EQ(exported.run.standardError.find("warning") != std::string::npos,
            ambiguous && !c.keepJournal)
      << exported.run.standardError;
  EXPECT_EQ(row.at("started").empty(), !c.keepJournal);
  EXPECT_EQ(row.at("resumed"), c.keepJournal ? "0" : "");
}

const Respondent plain{"Novák", "Jan", "1", "30", "2", "1.1.2000"};
const Respondent tricky{"Nová, \"Ž\"", " Žofie ", "2", "41", "1", " 5. 4. 2026, ráno "};
// The code is the first three characters of each name: here "Ó, " and "Jan".
const Respondent commaCode{"Ó, ne", "Jan", "1", "52", "2", "1.1.2000"};
// Surname and first name together are cut to 30 characters, as the answer file keeps them.
const Respondent longNames{"Dlouhopříjmení-Nováková", "Kateřina Anna", "2", "33", "2", "1.1.2000"};

INSTANTIATE_TEST_SUITE_P(
    KvzExport, RespondentTexts,
    testing::Values(
        TextCase{"Plain", plain, "NovJan.s%1", "NovJan", "Novák Jan", true},
        TextCase{"PlainWithoutJournal", plain, "NovJan.s%1", "NovJan", "Novák Jan", false},
        TextCase{"CommaQuoteAndBlanks", tricky, "Nov Žo.s%2", "Nov Žo", "Nová, \"Ž\"  Žofie ",
                 true},
        TextCase{"CommaQuoteAndBlanksWithoutJournal", tricky, "Nov Žo.s%2", "Nov Žo",
                 "Nová, \"Ž\"  Žofie ", false},
        TextCase{"CommaInTheCode", commaCode, "Ó, Jan.s%1", "Ó, Jan", "Ó, ne Jan", true},
        TextCase{"CommaInTheCodeWithoutJournal", commaCode, "Ó, Jan.s%1", "Ó, Jan", "Ó, ne Jan",
                 false},
        TextCase{"LongNames", longNames, "DloKat.s%2", "DloKat", "Dlouhopříjmení-Nováková Kateři",
                 true},
        TextCase{"LongNamesWithoutJournal", longNames, "DloKat.s%2", "DloKat",
                 "Dlouhopříjmení-Nováková Kateři", false}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// ----- Item counts

class ItemCounts : public testing::TestWithParam<int> {};

// Every mark, raw score, norm score and scale time of the run's files, and every answer typed,
// for item counts that leave the respondent's slots alone and that overwrite some or all.
TEST_P(ItemCounts, GiveTheMarksScoresAndAnswersOfTheRun) {
  const int items = GetParam();
  Workspace folder;
  writeStudyQuestionnaire(folder, items);
  const std::string keys = studyAnswers(items);
  makeRun(folder, plain, keys);
  Workspace output;
  const Exported exported = exportStudy(output, {folder.path()});
  ASSERT_EQ(exported.run.status, exitedWith(0)) << exported.run.standardError;
  EXPECT_EQ(exported.run.standardError, "kvz-export: " + output.pathOf("out") +
                                            ": 1 runs added, 0 replaced, 0 unchanged, 0 newly "
                                            "missing\n");
  const auto row = onlyRow(exported.runs);
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  EXPECT_EQ(row.at("station"), host);
  EXPECT_EQ(row.at("items"), std::to_string(items));
  EXPECT_EQ(row.at("name"), "Novák Jan");
  EXPECT_EQ(row.at("date"), "1.1.2000");
  EXPECT_EQ(row.at("age"), "30");
  EXPECT_EQ(row.at("age_group"), "3");
  EXPECT_EQ(row.at("code"), "NovJan");
  EXPECT_EQ(row.at("respondent_slots_overwritten"), std::to_string(std::max(0, items - 205)));
  EXPECT_EQ(row.at("recomputed_mismatch"), "0");
  EXPECT_EQ(row.at("items_mismatch"), "0");
  EXPECT_EQ(row.at("fast_items"), std::to_string(items)) << "the clock stands still";

  const std::vector<std::string> marks = valuesOf(folder, "NovJan.s%1");
  // A column for each item the run has, none beyond.
  for (int slot = 1; slot <= 205; ++slot) {
    const std::string column = "item_" + std::to_string(slot);
    if (slot <= items) {
      EXPECT_EQ(row.at(column), marks[slot - 1]) << "slot " << slot;
    } else {
      EXPECT_EQ(row.count(column), 0u) << "slot " << slot;
    }
  }
  const std::vector<std::string> raw = valuesOf(folder, "NovJan.v%1");
  const std::vector<std::string> norm = valuesOf(folder, "NovJan.h%1");
  const std::vector<std::string> seconds = valuesOf(folder, "NovJan.c%1");
  for (int scale = 1; scale <= 28; ++scale) {
    const std::string& label = scaleNames[scale - 1];
    EXPECT_EQ(row.at("raw_" + label), raw[scale - 1]);
    EXPECT_EQ(row.at("sec_" + label), seconds[scale - 1]);
    if (scale <= 16) {
      EXPECT_EQ(row.at("norm_" + label), norm[scale - 1]);
    }
  }
  EXPECT_EQ(row.at("speed_class"), marks[213]);
  EXPECT_EQ(row.at("total_seconds"), marks[215]);

  ASSERT_EQ(exported.answers.rows.size(), static_cast<std::size_t>(items));
  for (int item = 1; item <= items; ++item) {
    const auto& answer = exported.answers.rows[item - 1];
    const int key = studyKeyOf(item);
    const int given = keys[item - 1] - '0';
    const int scale = studyScaleOf(item);
    const std::string mark = given == key ? "2" : scale != 2 && given == 2 ? "1" : "0";
    EXPECT_EQ(answer.at("item"), std::to_string(item));
    EXPECT_EQ(answer.at("scale"), std::to_string(scale));
    EXPECT_EQ(answer.at("key"), std::to_string(key));
    EXPECT_EQ(answer.at("answer"), std::to_string(given));
    EXPECT_EQ(answer.at("mark"), mark) << "item " << item;
    EXPECT_EQ(answer.at("seconds"), "0");
    EXPECT_EQ(answer.at("refused_keys"), "");
  }
}

INSTANTIATE_TEST_SUITE_P(KvzExport, ItemCounts, testing::Values(36, 205, 206, 210));

// Without the journal, 210 items leave the name, the age and the date nowhere (items 206 to 209
// write their marks over them in every file): they are empty; the code comes from the score
// files and the gender from the file name.
TEST(KvzExport, OverwrittenRespondentSlotsWithoutJournalLeaveNameAndDateEmpty) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 210);
  makeRun(folder, plain, studyAnswers(210));
  folder.remove("NovJan.j%1");
  Workspace output;
  const Exported exported = exportStudy(output, {folder.path()});
  ASSERT_EQ(exported.run.status, exitedWith(0)) << exported.run.standardError;
  const auto row = onlyRow(exported.runs);
  EXPECT_EQ(row.at("name"), "");
  EXPECT_EQ(row.at("date"), "");
  EXPECT_EQ(row.at("code"), "NovJan");
  EXPECT_EQ(row.at("gender"), "1");
  EXPECT_EQ(row.at("age"), "");
  EXPECT_EQ(row.at("age_group"), "");
  EXPECT_EQ(row.at("respondent_slots_overwritten"), "5");
  EXPECT_EQ(row.at("recomputed_mismatch"), "") << "no answers for items 206 to 210";
  EXPECT_EQ(row.at("fast_items"), "");
}

// Two runs of one stem, a man and a woman, in one folder; a placeholder and a run that failed
// in another.
TEST(KvzExport, KeepsRunsOfOneStemApartAndListsTheUnfinished) {
  Workspace first, second;
  for (const Workspace* folder : {&first, &second}) writeStudyQuestionnaire(*folder, 36);
  Respondent woman = plain;
  woman.gender = "2";
  woman.age = "19";
  makeRun(first, plain, studyAnswers(36));
  makeRun(first, woman, std::string(36, '3'));
  second.write("DvoEva.s%2", placeholder());
  // A run whose standard input ends at item 5: its journal says it failed.
  {
    RunOptions options = withoutTerminal(keyedInput("1111", {"Malá", "Ida", "2", "50", "2", "x"}));
    options.fakeClock = "2026-01-05 10:00:00";
    ProgramRun run(second, options);
    EXPECT_EQ(run.wait(), exitedWith(100));
  }
  Workspace output;
  // The first folder given through a link and again by its path is read once, and named by
  // its own path.
  std::filesystem::create_directory_symlink(first.path(), output.pathOf("link"));
  const Exported exported =
      exportStudy(output, {output.pathOf("link"), second.path(), first.path() + "/."});
  ASSERT_EQ(exported.run.status, exitedWith(0)) << exported.run.standardError;
  ASSERT_EQ(exported.runs.rows.size(), 2u);
  const auto man = rowsWhere(exported.runs, "run", "NovJan.s%1");
  const auto wife = rowsWhere(exported.runs, "run", "NovJan.s%2");
  ASSERT_EQ(man.size(), 1u);
  ASSERT_EQ(wife.size(), 1u);
  EXPECT_EQ(man[0].at("gender"), "1");
  EXPECT_EQ(man[0].at("folder"), canonical(first));
  EXPECT_EQ(wife[0].at("gender"), "2");
  EXPECT_EQ(wife[0].at("age_group"), "1");
  EXPECT_EQ(wife[0].at("longest_same_key"), "36");
  EXPECT_EQ(rowsWhere(exported.answers, "run", "NovJan.s%2").size(), 36u);

  EXPECT_NE(
      exported.run.standardError.find(canonical(second) + "/DvoEva.s%2: warning: a placeholder"),
      std::string::npos)
      << exported.run.standardError;
  ASSERT_EQ(exported.unfinished.rows.size(), 2u);
  const auto placeholderRow = rowsWhere(exported.unfinished, "run", "DvoEva.s%2");
  ASSERT_EQ(placeholderRow.size(), 1u);
  EXPECT_EQ(placeholderRow[0].at("ended"), "placeholder");
  EXPECT_EQ(placeholderRow[0].at("resume"), "");
  const auto failed = rowsWhere(exported.unfinished, "run", "MalIda.s%2");
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].at("ended"), "failed 100");
  EXPECT_EQ(failed[0].at("name"), "Malá Ida");
  EXPECT_EQ(failed[0].at("items_answered"), "4");
  EXPECT_EQ(failed[0].at("items"), "36");
  EXPECT_EQ(failed[0].at("folder"), canonical(second));
  EXPECT_EQ(failed[0].at("resume"), "cd " + canonical(second) + " && kvz --resume MalIda.s%2");
  EXPECT_FALSE(failed[0].at("last_event").empty());
}

// A run whose input ended at item 5 is unfinished until kvz --resume takes it to its end; then
// it is one complete run, marked as resumed, with every answer given before and after the break.
TEST(KvzExport, TakesARunGoneOnWithResumeAsOneRun) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  const std::string keys = studyAnswers(36);
  RunOptions options = withoutTerminal(keyedInput(keys.substr(0, 4), plain));
  options.fakeClock = "2026-01-05 10:00:00";
  {
    ProgramRun run(folder, options);
    EXPECT_EQ(run.wait(), exitedWith(100));
  }
  Workspace output;
  Exported exported = exportStudy(output, {folder.path()});
  ASSERT_EQ(exported.unfinished.rows.size(), 1u);
  EXPECT_TRUE(exported.runs.rows.empty());
  EXPECT_EQ(exported.unfinished.rows[0].at("items_answered"), "4");

  // ENTER at the resume screen, then at the ready prompt.
  options.input = "\r\n\r\n" + keys.substr(4) + "\r\n";
  options.arguments = {"--resume", "NovJan.s%1"};
  {
    ProgramRun run(folder, options);
    EXPECT_EQ(run.wait(), exitedWith(0)) << printable(run.output());
  }
  exported = exportStudy(output, {folder.path()});
  ASSERT_EQ(exported.run.status, exitedWith(0)) << exported.run.standardError;
  EXPECT_TRUE(exported.unfinished.rows.empty());
  const auto row = onlyRow(exported.runs);
  EXPECT_EQ(row.at("resumed"), "1");
  EXPECT_EQ(row.at("recomputed_mismatch"), "0");
  EXPECT_EQ(row.at("name"), "Novák Jan");
  ASSERT_EQ(exported.answers.rows.size(), 36u);
  for (int item = 1; item <= 36; ++item) {
    EXPECT_EQ(exported.answers.rows[item - 1].at("answer"), std::string(1, keys[item - 1]));
  }
}

// ----- Damaged runs

struct DamageCase {
  const char* name;
  std::function<void(const Workspace&)> damage;
  std::string file;     // the file the error names
  std::string message;  // part of it
};

void PrintTo(const DamageCase& c, std::ostream* os) {
  *os << c.name;
}

class DamagedRuns : public testing::TestWithParam<DamageCase> {};

// A damaged run is named with its file and place and left out; the other run is exported.
TEST_P(DamagedRuns, AreReportedAndLeftOut) {
  const DamageCase& c = GetParam();
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, plain, studyAnswers(36));
  makeRun(folder, {"Dvořák", "Petr", "1", "40", "2", "2.2.2000"}, studyAnswers(36));
  c.damage(folder);
  Workspace output;
  const Exported exported = exportStudy(output, {folder.path()});
  EXPECT_EQ(exported.run.status, exitedWith(1));
  EXPECT_NE(exported.run.standardError.find(canonical(folder) + "/" + c.file), std::string::npos)
      << exported.run.standardError;
  EXPECT_NE(exported.run.standardError.find(": error: "), std::string::npos);
  EXPECT_NE(exported.run.standardError.find(c.message), std::string::npos)
      << exported.run.standardError;
  ASSERT_EQ(exported.runs.rows.size(), 1u);
  EXPECT_EQ(exported.runs.rows[0].at("run"), "DvoPet.s%1");
}

void cutFile(const Workspace& folder, const std::string& name, std::size_t keep) {
  folder.write(name, folder.read(name).substr(0, keep));
}

INSTANTIATE_TEST_SUITE_P(
    KvzExport, DamagedRuns,
    testing::Values(
        DamageCase{"CutRawScoreFile", [](const Workspace& f) { cutFile(f, "NovJan.v%1", 40); },
                   "NovJan.v%1:1:41", "cut short"},
        DamageCase{"CutAnswerFile", [](const Workspace& f) { cutFile(f, "NovJan.s%1", 300); },
                   "NovJan.s%1:1:301", "cut short"},
        DamageCase{"MissingTimeFile", [](const Workspace& f) { f.remove("NovJan.c%1"); },
                   "NovJan.c%1", "time file is missing"},
        DamageCase{"NoResultFile",
                   [](const Workspace& f) {
                     f.remove("NovJan.j%1");
                     f.write("NovJan.s%1", std::string("a letter, not a result\r\n"));
                   },
                   "NovJan.s%1:1:", "no result file"},
        DamageCase{"CompleteJournalWithPlaceholder",
                   [](const Workspace& f) { f.write("NovJan.s%1", placeholder()); }, "NovJan.s%1",
                   "holds the placeholder"}),
    [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// An edited raw score or norm score is flagged, with the file and the place of the value.
TEST(KvzExport, FlagsScoresThatTheAnswersDoNotGive) {
  for (const bool withJournal : {true, false}) {
    for (const std::string name : {"NovJan.v%1", "NovJan.h%1"}) {
      Workspace folder;
      writeStudyQuestionnaire(folder, 36);
      makeRun(folder, plain, studyAnswers(36));
      if (!withJournal) folder.remove("NovJan.j%1");
      std::vector<std::string> values = valuesOf(folder, name);
      values[1] = std::to_string(std::stoi(values[1]) + 1);  // scale B
      std::string line;
      for (const std::string& value : values) line += value + ", ";
      folder.write(name, line + "\r\n");
      Workspace output;
      const Exported exported = exportStudy(output, {folder.path()});
      EXPECT_EQ(exported.run.status, exitedWith(0)) << exported.run.standardError;
      EXPECT_EQ(onlyRow(exported.runs).at("recomputed_mismatch"), "1") << name;
      const std::string place = canonical(folder) + "/" + name +
                                ":1:" + std::to_string(values[0].size() + 3) + ": warning: scale B";
      EXPECT_NE(exported.run.standardError.find(place), std::string::npos)
          << exported.run.standardError;
    }
  }
}

// A result file edited apart from the others is named, and its run still exported.
TEST(KvzExport, WarnsOfAFileThatDisagreesWithTheOthers) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, plain, studyAnswers(36));
  std::string time = folder.read("NovJan.c%1");
  time.replace(time.find("NovJan"), 6, "NovJam");
  folder.write("NovJan.c%1", time);
  Workspace output;
  const Exported exported = exportStudy(output, {folder.path()});
  EXPECT_EQ(exported.run.status, exitedWith(0));
  EXPECT_NE(exported.run.standardError.find(canonical(folder) + "/NovJan.c%1: warning: the code"),
            std::string::npos)
      << exported.run.standardError;
  EXPECT_EQ(exported.runs.rows.size(), 1u);
}

// A questionnaire file that is a folder is named and the runs are read without it (the status
// of a study not read whole): with the journal the items come from its shown lines; without it
// nothing is recomputed, and without kvz.cfg the item count is unknown and every slot is shown.
TEST(KvzExport, ReadsRunsBesideQuestionnaireFilesItCannotUse) {
  const struct {
    std::string file;
    bool journal;
    std::string items, mismatch, item37;  // item37 "none" for no such column
  } cases[] = {{"items.txt", true, "36", "0", "none"},
               {"items.txt", false, "36", "", "none"},
               {"kvz.cfg", false, "", "", "0"}};
  for (const auto& c : cases) {
    Workspace folder;
    writeStudyQuestionnaire(folder, 36);
    makeRun(folder, plain, studyAnswers(36));
    if (!c.journal) folder.remove("NovJan.j%1");
    folder.remove(c.file);
    folder.makeDirectory(c.file);
    Workspace output;
    const Exported exported = exportStudy(output, {folder.path()});
    EXPECT_EQ(exported.run.status, exitedWith(1)) << exported.run.standardError;
    EXPECT_NE(exported.run.standardError.find(canonical(folder) + "/" + c.file + ": warning: "),
              std::string::npos)
        << exported.run.standardError;
    const auto row = onlyRow(exported.runs);
    EXPECT_EQ(row.at("items"), c.items) << c.file;
    EXPECT_EQ(row.at("recomputed_mismatch"), c.mismatch) << c.file;
    EXPECT_EQ(row.count("item_37") > 0 ? row.at("item_37") : "none", c.item37) << c.file;
    EXPECT_EQ(row.at("raw_a"), valuesOf(folder, "NovJan.v%1")[0]);
  }
}

// ----- Times from the journal

// At a terminal on a fake clock moved before each key: item times of 2, 0 and 5 seconds, a
// refused digit and an arrow key on item 2.
TEST(KvzExport, TakesItemTimesAndRefusedKeysFromTheJournal) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 3);
  RunOptions options = inPlainTerminal();
  options.fakeClock = "2026-01-05 10:00:00";
  ProgramRun run(folder, options);
  const std::pair<std::string_view, std::string> dialogue[] = {
      {"Příjmeni ?", "Novák"}, {"Jmeno ?", "Jan"},   {"pohlaví", "1"},
      {"věk", "30"},           {"jste biolog", "2"}, {"dnešní datum", "1.1.2000"}};
  for (const auto& [question, reply] : dialogue) {
    ASSERT_TRUE(run.waitFor(question));
    run.type(reply + "\r");
  }
  ASSERT_TRUE(run.waitFor("jestli chcete začít"));
  run.type("\r");
  const char* keyTimes[] = {"2026-01-05 10:00:02", "2026-01-05 10:00:02", "2026-01-05 10:00:07"};
  const char* keys[] = {"1", "7\x1b[A2", "3"};
  for (int item = 0; item < 3; ++item) {
    ASSERT_TRUE(run.waitFor("otázka " + std::to_string(item + 1)));
    ASSERT_TRUE(run.waitUntilBlocked());
    run.setClock(keyTimes[item]);
    run.type(keys[item]);
  }
  ASSERT_TRUE(run.waitFor("Test skončen"));
  run.type("\r");
  ASSERT_EQ(run.wait(), exitedWith(0));

  Workspace output;
  const Exported exported = exportStudy(output, {folder.path()});
  ASSERT_EQ(exported.run.status, exitedWith(0)) << exported.run.standardError;
  const auto row = onlyRow(exported.runs);
  EXPECT_EQ(row.at("started"), "2026-01-05T10:00:00.000+00:00");
  EXPECT_EQ(row.at("ended").substr(0, 19), "2026-01-05T10:00:07");
  EXPECT_EQ(row.at("refused_keys_total"), "2");
  EXPECT_EQ(row.at("recomputed_mismatch"), "0");
  ASSERT_EQ(exported.answers.rows.size(), 3u);
  const JournalText journal = readJournalText(folder.read("NovJan.j%1"));
  std::vector<std::string> milliseconds;
  for (const JournalEntry& entry : journal.entries) {
    if (entry.event == "key" && entry.fields[2] == "accepted") {
      milliseconds.push_back(entry.fields[6]);
    }
  }
  ASSERT_EQ(milliseconds.size(), 3u);
  const char* seconds[] = {"2", "0", "5"};
  const char* refused[] = {"", "55 0+72", ""};
  int fast = 0;
  for (int item = 0; item < 3; ++item) {
    const auto& answer = exported.answers.rows[item];
    EXPECT_EQ(answer.at("seconds"), seconds[item]);
    EXPECT_EQ(answer.at("ms"), milliseconds[item]);
    EXPECT_EQ(answer.at("refused_keys"), refused[item]);
    EXPECT_EQ(answer.at("answer"), std::to_string(item + 1));
    fast += std::string(seconds[item]) == "0" || std::stoll(milliseconds[item]) < 300;
  }
  EXPECT_EQ(row.at("fast_items"), std::to_string(fast));
  EXPECT_EQ(row.at("longest_same_key"), "1");
}

// ----- The files of an export and the command line

TEST(KvzExport, WritesEveryFileAndACodebookOfEveryColumn) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, plain, studyAnswers(36));
  Workspace output;
  const Exported exported = exportStudy(output, {folder.path()});
  ASSERT_EQ(exported.run.status, exitedWith(0)) << exported.run.standardError;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(output.pathOf("out"))) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"answers.csv", "codebook.csv", "codebook.md", "kvz.sps",
                                      "read_kvz.R", "runs.csv", "unfinished.csv"}));
  // The item columns of the 36 items the run has, not of every slot of the answer file.
  EXPECT_EQ(exported.runs.columns.size(), 18u + 28 + 16 + 28 + 36 + 8);

  const CsvTable codebook = readCsv(output.read("out/codebook.csv"));
  const std::string markdown = output.read("out/codebook.md");
  for (const auto& [table, columns] : {std::pair{"runs.csv", exported.runs.columns},
                                       {"answers.csv", exported.answers.columns},
                                       {"unfinished.csv", exported.unfinished.columns}}) {
    const auto described = rowsWhere(codebook, "table", table);
    ASSERT_EQ(described.size(), columns.size()) << table;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      EXPECT_EQ(described[i].at("column"), columns[i]);
      EXPECT_FALSE(described[i].at("label").empty()) << columns[i];
      EXPECT_FALSE(described[i].at("source").empty()) << columns[i];
      EXPECT_NE(markdown.find("| `" + columns[i] + "` |"), std::string::npos) << columns[i];
    }
  }
  const auto describedAs = [&](const std::string& table, const std::string& column) {
    for (const auto& row : rowsWhere(codebook, "table", table)) {
      if (row.at("column") == column) return row;
    }
    return std::map<std::string, std::string>{};
  };
  EXPECT_EQ(describedAs("runs.csv", "gender").at("values"), "1 = muž; 2 = žena");
  EXPECT_EQ(describedAs("runs.csv", "age_group").at("values"),
            "1 = do 19 let; 2 = 20–24 let; 3 = 25–33 let; 4 = 34–45 let; 5 = 46 let a více");
  EXPECT_EQ(describedAs("answers.csv", "seconds").at("unit"), "s");
  EXPECT_EQ(describedAs("runs.csv", "item_7").at("type"), "integer");
  EXPECT_NE(describedAs("runs.csv", "item_7").at("values").find("2 = klíčová odpověď"),
            std::string::npos);
  EXPECT_NE(describedAs("runs.csv", "speed_class").at("values").find("1 = rychlý"),
            std::string::npos);
}

struct UsageCase {
  std::vector<std::string> arguments;
  int status;
  std::string output;  // part of standard output (status 0) or standard error
};

TEST(KvzExport, AnswersItsCommandLine) {
  const std::vector<UsageCase> cases = {
      {{"--help"}, 0, "Usage: kvz-export --csv DIR"},
      {{"--version"}, 0, "kvz-export (kvz) " KVZ_VERSION},
      {{"."}, 2, "no output: give --csv DIR"},
      {{"."}, 2, "--xlsx FILE or --items DIR"},
      {{"--items"}, 2, "option '--items' requires an argument"},
      {{"--csv"}, 2, "option '--csv' requires an argument"},
      {{"--csv", "out"}, 2, "no folder of runs given"},
      {{"--csv", "out", "--json", "."}, 2, "unrecognized option '--json'"},
      {{"--csv", "out", "no-such-folder"}, 2, "no-such-folder: No such directory"},
  };
  Workspace workspace;
  for (const UsageCase& c : cases) {
    const ToolRun run = runTool(workspace.path(), KVZ_EXPORT_BINARY, c.arguments);
    EXPECT_EQ(run.status, exitedWith(c.status)) << testing::PrintToString(c.arguments);
    const std::string& text = c.status == 0 ? run.standardOutput : run.standardError;
    EXPECT_NE(text.find(c.output), std::string::npos) << text;
  }
  EXPECT_FALSE(workspace.exists("out")) << "nothing is written on a usage error";
}

// An output folder that cannot be made is an output error.
TEST(KvzExport, RefusesAnOutputFolderItCannotMake) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  folder.write("taken", "a file");
  const ToolRun run = runTool(folder.path(), KVZ_EXPORT_BINARY,
                              {"--csv", folder.pathOf("taken/out"), folder.path()});
  EXPECT_EQ(run.status, exitedWith(2));
  EXPECT_NE(run.standardError.find("taken/out"), std::string::npos) << run.standardError;
}

// ----- What the answers and the unfinished runs say

// An item whose scale line is a number outside 0 to 28 is scored on slot 0, and answers.scale
// says so, from the item file and from the journal's shown line alike.
TEST(KvzExport, GivesTheScaleSlotAnItemWasScoredOn) {
  for (const bool withItemFile : {true, false}) {
    Workspace folder;
    std::vector<std::string> instructionLines;
    for (int line = 1; line <= 18; ++line) instructionLines.push_back("pokyn");
    const std::vector<std::string> scales = {"29", "-1", "40", "0", "28", "3"};
    std::vector<Item> records;
    for (const std::string& scale : scales) records.push_back(item("otázka", scale, "1"));
    folder.write(questionnaire(std::to_string(scales.size()), itemFile(records),
                               crlfLines(instructionLines), normsFile()));
    makeRun(folder, plain, "123123");
    if (!withItemFile) {
      folder.remove("items.txt");
      folder.makeDirectory("items.txt");
    }
    Workspace output;
    const Exported exported = exportStudy(output, {folder.path()});
    ASSERT_EQ(exported.answers.rows.size(), scales.size()) << exported.run.standardError;
    const std::vector<std::string> slots = {"0", "0", "0", "0", "28", "3"};
    for (std::size_t i = 0; i < slots.size(); ++i) {
      EXPECT_EQ(exported.answers.rows[i].at("scale"), slots[i])
          << "item " << i + 1 << (withItemFile ? "" : " from the journal");
    }
  }
}

// kvz --resume refuses a run cut before its registration's end: neither its listing nor a tool
// offers it, and each says why; a run cut at an item is offered everywhere.
TEST(KvzExport, OffersTheResumeCommandOnlyForRunsKvzTakesUp) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  RunOptions options = withoutTerminal(toKamenicky(crlfLines({"Malá", "Ida", "2", "50"})));
  options.fakeClock = "2026-01-05 10:00:00";
  {
    ProgramRun run(folder, options);
    EXPECT_EQ(run.wait(), exitedWith(100));
  }
  options.input = keyedInput("1111", plain);
  {
    ProgramRun run(folder, options);
    EXPECT_EQ(run.wait(), exitedWith(100));
    EXPECT_NE(run.errorOutput().find(" && " KVZ_BINARY " --resume NovJan.j%1\n"), std::string::npos)
        << run.errorOutput();
  }
  Workspace output;
  const Exported exported = exportStudy(output, {folder.path()});
  ASSERT_EQ(exported.run.status, exitedWith(0)) << exported.run.standardError;
  const auto cut = rowsWhere(exported.unfinished, "run", "MalIda.s%2");
  const auto broken = rowsWhere(exported.unfinished, "run", "NovJan.s%1");
  ASSERT_EQ(cut.size(), 1u);
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_EQ(cut[0].at("resume"), "registration incomplete");
  EXPECT_EQ(broken[0].at("resume"), "cd " + canonical(folder) + " && kvz --resume NovJan.s%1");

  // kvz's own listing, and its refusal of the cut run.
  options.input = "";
  options.arguments = {"--resume"};
  {
    ProgramRun run(folder, options);
    EXPECT_EQ(run.wait(), exitedWith(0));
    const std::vector<std::string> lines = splitLines(run.output(), "\n");
    ASSERT_EQ(lines.size(), 2u) << run.output();
    EXPECT_TRUE(lines[0].starts_with("MalIda.s%2\t")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("\tregistration-incomplete")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with("\tfailed 100")) << lines[1];
  }
  options.arguments = {"--resume", "MalIda.s%2"};
  {
    ProgramRun run(folder, options);
    EXPECT_EQ(run.wait(), exitedWith(1));
    EXPECT_NE(run.errorOutput().find("no complete start and registration"), std::string::npos)
        << run.errorOutput();
  }
  const ToolRun report =
      runTool(output.path(), KVZ_REPORT_BINARY,
              {"-o", "pages", folder.pathOf("MalIda.s%2"), folder.pathOf("NovJan.s%1")});
  EXPECT_NE(report.standardError.find("MalIda.s%2: the run is not complete "
                                      "(registration-incomplete); kvz --resume cannot go on with "
                                      "it"),
            std::string::npos)
      << report.standardError;
  EXPECT_NE(report.standardError.find("NovJan.s%1: the run is not complete (failed 100); kvz "
                                      "--resume goes on with it"),
            std::string::npos)
      << report.standardError;
}

// ----- Item columns

// Folders of 36 and 40 items give the columns of 40, in runs.csv, its codebook and its loaders;
// the answers of each run stay its own.
TEST(KvzExport, CarriesItemColumnsUpToTheLargestItemCount) {
  Workspace small, large;
  writeStudyQuestionnaire(small, 36);
  writeStudyQuestionnaire(large, 40);
  makeRun(small, plain, studyAnswers(36));
  Respondent eva = plain;
  eva.surname = "Dvořáková";
  eva.firstName = "Eva";
  eva.gender = "2";
  makeRun(large, eva, studyAnswers(40));
  Workspace output;
  const Exported exported = exportStudy(output, {small.path(), large.path()});
  ASSERT_EQ(exported.run.status, exitedWith(0)) << exported.run.standardError;
  std::vector<std::string> items;
  for (const std::string& column : exported.runs.columns) {
    if (column.starts_with("item_")) items.push_back(column);
  }
  ASSERT_EQ(items.size(), 40u);
  EXPECT_EQ(items.back(), "item_40");
  const auto jan = rowsWhere(exported.runs, "run", "NovJan.s%1");
  const auto dvo = rowsWhere(exported.runs, "run", "DvoEva.s%2");
  ASSERT_EQ(jan.size(), 1u);
  ASSERT_EQ(dvo.size(), 1u);
  EXPECT_EQ(jan[0].at("item_40"), "");
  EXPECT_EQ(dvo[0].at("item_40"), valuesOf(large, "DvoEva.s%2")[39]);
  EXPECT_EQ(jan[0].at("resumed"), "0") << "the columns after the items stay in place";
  const CsvTable codebook = readCsv(output.read("out/codebook.csv"));
  EXPECT_EQ(rowsWhere(codebook, "table", "runs.csv").size(), exported.runs.columns.size());
  const std::string loader = output.read("out/kvz.sps");
  EXPECT_NE(loader.find("item_40 "), std::string::npos);
  EXPECT_EQ(loader.find("item_41 "), std::string::npos);
}

// ----- Guards

// One mark edited in the answer file is a warning and a flag in the export, with the journal
// (its answers give other marks) and without it (the marks give other scores).
TEST(KvzExport, FlagsAnEditedMarkInTheAnswerFile) {
  for (const bool withJournal : {true, false}) {
    Workspace folder;
    writeStudyQuestionnaire(folder, 36);
    makeRun(folder, plain, studyAnswers(36));
    if (!withJournal) folder.remove("NovJan.j%1");
    std::vector<std::string> values = valuesOf(folder, "NovJan.s%1");
    values[0] = values[0] == "2" ? "0" : "2";
    std::string line;
    for (const std::string& value : values) line += value + ", ";
    folder.write("NovJan.s%1", line + "\r\n");
    Workspace output;
    const Exported exported = exportStudy(output, {folder.path()});
    EXPECT_EQ(exported.run.status, exitedWith(0)) << exported.run.standardError;
    EXPECT_EQ(onlyRow(exported.runs).at("recomputed_mismatch"), "1")
        << (withJournal ? "with" : "without") << " the journal";
    EXPECT_NE(exported.run.standardError.find(": warning: "), std::string::npos);
  }
}

// A folder of more than one chunk of names whose last name is a placeholder lists it among the
// unfinished runs, on one reader thread and on several.
TEST(KvzExport, ListsAPlaceholderAfterTheLastChunkOfNames) {
  const std::string taskset = programOnPath("taskset");
  if (taskset.empty()) GTEST_SKIP() << "taskset is not installed";
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  makeRun(folder, plain, studyAnswers(36));
  for (int i = 1; i <= 9; ++i) {
    const std::string stem = "A000" + std::to_string(i);
    for (const std::string extension : {".s%", ".v%", ".h%", ".c%", ".j%"}) {
      folder.write(stem + extension + "1", folder.read("NovJan" + extension + "1"));
    }
  }
  folder.write("zzzzzz.s%2", placeholder());
  ASSERT_GT(folder.files().size(), 32u);
  for (const std::string processors : {"0", "0-4"}) {
    Workspace output;
    const ToolRun run =
        runTool(output.path(), taskset,
                {"-c", processors, KVZ_EXPORT_BINARY, "--csv", "out", folder.path()});
    ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
    EXPECT_EQ(readCsv(output.read("out/runs.csv")).rows.size(), 10u) << processors;
    const CsvTable unfinished = readCsv(output.read("out/unfinished.csv"));
    ASSERT_EQ(unfinished.rows.size(), 1u) << "processors " << processors;
    EXPECT_EQ(unfinished.rows[0].at("run"), "zzzzzz.s%2");
  }
}

}  // namespace
}  // namespace kvztest
