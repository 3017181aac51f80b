// The manual pages of the file formats say what the layouts of src/record say: the figures,
// the scale labels in their order, the norms blocks and the journal's events with their fields.
// A layout that changes without its page fails here.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "record/instruction_layout.h"
#include "record/item_layout.h"
#include "record/journal_layout.h"
#include "record/norms_layout.h"
#include "record/result_layout.h"
#include "record/run_record.h"
#include "record/run_standing.h"
#include "record/scale_labels.h"
#include "record/scales_layout.h"
#include "start/configuration_file.h"

namespace kvztest {
namespace {

// A page that can't be opened leaves the text empty. The failure recorded for that is not fatal,
// so the caller still gets "" and its own searches fail after it.
std::string page(std::string_view name) {
  std::ifstream file(std::string(KVZ_SOURCE_DIR "/man/") + std::string(name));
  std::ostringstream text;
  text << file.rdbuf();
  EXPECT_FALSE(text.str().empty()) << name;
  return text.str();
}

// The page's text as one line: its source lines joined with blanks, so that a phrase broken
// across lines is found.
std::string flowing(std::string text) {
  // Each newline is exchanged for one blank, so length and offsets stay the same. Runs of blanks
  // are not collapsed and roff requests stay in the text, so a phrase with a request line inside
  // it is not found.
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  return text;
}

// One phrase a page must hold. `page` is a file name under man/. `phrase` is compared with the
// roff source, not the rendered text, so a minus that the page writes as "\-" needs its backslash
// here too.
struct Statement {
  const char* page;
  std::string phrase;
};

TEST(FormatPages, StateTheFiguresOfTheLayouts) {
  const std::vector<Statement> statements = {
      {"kvz.cfg.5", "Exactly five lines are read"},
      {"kvz.cfg.5", "the first " + std::to_string(configurationLineLength) + " characters count"},
      {"kvz.cfg.5", "0 to " + std::to_string(maxItems)},
      {"kvz.cfg.5",
       "With " + std::to_string(fullNameSlot) + " to " + std::to_string(fileCodeSlot) + " items"},
      {"kvz.cfg.5", "lines 1 to " + std::to_string(configurationDigestLines)},
      {"kvz-instructions.5", "Lines 1 to " + std::to_string(instructionScreenLines)},
      {"kvz-instructions.5", "first " + std::to_string(instructionLineLength) + " characters"},
      {"kvz-items.5", "one record of " + std::to_string(itemRecordLines) + " lines per item"},
      {"kvz-items.5", "Line " + std::to_string(itemScaleLine) + ": scale"},
      {"kvz-items.5", "Line " + std::to_string(itemKeyLine) + ": keyed answer"},
      {"kvz-items.5", "Lines 7 to " + std::to_string(itemDisplayLines)},
      {"kvz-items.5", "first " + std::to_string(itemLineLength) + " characters"},
      {"kvz-items.5", "0 to " + std::to_string(maxScale)},
      {"kvz-norms.5", "The file holds " + std::to_string(normsFileLines) + " lines"},
      {"kvz-norms.5", "blocks of " + std::to_string(normsBlockLines) + " rows"},
      {"kvz-norms.5", "0 to " + std::to_string(maxRawScore)},
      {"kvz-norms.5",
       "fields of four characters each, " + std::to_string(normsRowWidth) + " characters in all"},
      {"kvz-results.5", "holds " + std::to_string(AnswerFileValue::count) + " values"},
      {"kvz-results.5", "hold " + std::to_string(ScaleFileValue::count) + " values"},
      {"kvz-results.5", "1\\-" + std::to_string(fullNameSlot - 1) + ";"},
      {"kvz-results.5", std::string(placeholderWord) + " " + std::to_string(placeholderRepeats) +
                            " times, " +
                            std::to_string(placeholderWord.size() * placeholderRepeats) + " bytes"},
      {"kvz-journal.5",
       "(" + std::to_string(journalFormatVersion) + ", the version of this format)"},
      {"kvz-scales.5", "A name is at most " + std::to_string(scaleNameMostCharacters) +
                           " characters, an end's words at most " +
                           std::to_string(scaleEndMostCharacters) + " characters"},
      {"kvz-scales.5", std::string(scalesDefaultFileName)},
      {"kvz-journal.5",
       "(" + std::to_string(journalRunFormat) + ", the format of the lines a run writes)"},
  };
  // EXPECT instead of ASSERT lets the loop go on, so one run reports each phrase that is missing.
  for (const Statement& statement : statements) {
    EXPECT_NE(flowing(page(statement.page)).find(statement.phrase), std::string::npos)
        << statement.page << " does not say: " << statement.phrase;
  }
}

// The standings are one table: the page names each of its words, in its order, and no other.
TEST(FormatPages, TheJournalPageNamesEveryStandingOfTheTable) {
  const std::string journal = page("kvz-journal.5");
  const std::size_t section = journal.find(".SH STANDINGS");
  ASSERT_NE(section, std::string::npos);
  // The search for the next heading starts one character on, or it would find the STANDINGS
  // heading itself. If no heading follows, the count becomes huge and substr stops at the end of
  // the page.
  const std::string standings =
      journal.substr(section, journal.find(".SH ", section + 1) - section);
  std::vector<std::string> named;
  // Takes the first word of a .B or .BI line directly after .TP. The word may hold lower-case
  // letters and plain hyphens; one written with "\-" would be cut off at the backslash.
  const std::regex term("\\.TP\n\\.BI? ([a-z-]+)");
  // The iterator refers to both `standings` and `term`, so both are named variables that outlive
  // the loop. The default-made `end` marks the end of the matches.
  for (std::sregex_iterator it(standings.begin(), standings.end(), term), end; it != end; ++it) {
    named.push_back((*it)[1]);
  }
  std::vector<std::string> words;
  for (const RunStandingEntry& entry : runStandings) words.emplace_back(entry.word);
  // Comparing whole vectors makes a missing word, an extra word and a changed order fail alike.
  EXPECT_EQ(named, words);
}

TEST(FormatPages, ResultValuesStandAtTheirPositions) {
  const std::string results = page("kvz-results.5");
  // Positions counted from 1, as the page counts them.
  const std::vector<std::pair<int, std::string>> answerFile = {
      {AnswerFileValue::name + 1, "full name"},
      {AnswerFileValue::genderText + 1, "gender text"},
      {AnswerFileValue::ageText + 1, "age text"},
      {AnswerFileValue::date + 1, "date text"},
      {AnswerFileValue::code + 1, "the respondent code"},
      {AnswerFileValue::blank + 1, "a single blank"},
      {AnswerFileValue::constant + 1, "2, in every run"},
      {AnswerFileValue::biologist + 1, "biologist"},
      {AnswerFileValue::speedClass + 1, "speed class"},
      {AnswerFileValue::empty + 1, "empty"},
      {AnswerFileValue::totalSeconds + 1, "total seconds"}};
  const std::vector<std::pair<int, std::string>> scaleFile = {
      {ScaleFileValue::code + 1, "the respondent code"},
      {ScaleFileValue::empty + 1, "empty"},
      {ScaleFileValue::genderText + 1, "the gender text"},
      {ScaleFileValue::ageText + 1, "the age text"},
      {ScaleFileValue::constant + 1, "2, in every run"},
      {ScaleFileValue::biologist + 1, "biologist"},
      {ScaleFileValue::speedClass + 1, "speed class"},
      {ScaleFileValue::secondEmpty + 1, "empty"},
      {ScaleFileValue::totalSeconds + 1, "total seconds"}};
  // The text of a table row "N;value" (or "N;T{" and the value on the next line).
  const auto rowAt = [&](std::size_t at, std::size_t length) {
    // 200 characters are more than the compared values need, and substr shortens the count at the
    // end of the page. `at` must be a found position, which the ASSERT before each call ensures.
    std::string rest = results.substr(at + length, 200);
    // "T{" opens a text block of the table, whose content starts on the next line. Dropping these
    // three characters brings the value to the front, as in a plain row.
    if (rest.starts_with("T{\n")) rest.erase(0, 3);
    return rest;
  };
  // Both tables number their rows from 1, so this heading is what tells them apart: answer file
  // rows must stand before it, score file rows are searched from it on.
  const std::size_t scoreFiles = results.find(".SH SCORE FILES");
  ASSERT_NE(scoreFiles, std::string::npos);
  for (const auto& [position, value] : answerFile) {
    // The newline in front and the semicolon behind keep position 1 from matching the row "11;".
    const std::string row = "\n" + std::to_string(position) + ";";
    const std::size_t at = results.find(row);
    // A row that is not found gives npos, the largest size_t, so this one comparison catches both
    // a missing row and one that first turns up in the later table.
    ASSERT_LT(at, scoreFiles) << "no row " << position << " in the answer file's table";
    EXPECT_TRUE(rowAt(at, row.size()).starts_with(value))
        << "position " << position << " of the answer file: " << value;
  }
  for (const auto& [position, value] : scaleFile) {
    const std::string row = "\n" + std::to_string(position) + ";";
    const std::size_t at = results.find(row, scoreFiles);
    ASSERT_NE(at, std::string::npos) << "no row " << position << " in the score files' table";
    EXPECT_TRUE(rowAt(at, row.size()).starts_with(value))
        << "position " << position << " of the score files: " << value;
  }
}

TEST(FormatPages, ScaleLabelsStandInTheirOrder) {
  // The scale table of the item file, "1 A;2 B;...", and the score files' list of labels.
  const std::string items = page("kvz-items.5");
  for (int scale = 1; scale <= maxScale; ++scale) {
    const std::string entry = std::to_string(scale) + " " + std::string(scaleLabel(scale));
    // The delimiters on both sides keep "1 A" from matching inside "11 A". The label goes into the
    // pattern unescaped, so it has to be free of characters special to a regex.
    EXPECT_TRUE(std::regex_search(items, std::regex("(\n|;)" + entry + "(;|\n)")))
        << "kvz-items.5 lacks " << entry;
  }
  std::string labels;
  for (int scale = 1; scale <= maxScale; ++scale) {
    labels += std::string(scaleLabel(scale)) + (scale < maxScale ? ", " : "");
  }
  EXPECT_NE(flowing(page("kvz-results.5")).find(labels), std::string::npos) << labels;
  EXPECT_NE(flowing(page("kvz-scales.5")).find(labels), std::string::npos) << labels;
  // Joins the labels as prose. With three primary scales, the first is followed by a comma, the
  // second by " and " and the third by nothing: "A, B and C".
  std::string primary;
  for (int scale = 1; scale <= primaryScales; ++scale) {
    primary += std::string(scaleLabel(scale)) + (scale < primaryScales - 1    ? ", "
                                                 : scale == primaryScales - 1 ? " and "
                                                                              : "");
  }
  EXPECT_NE(flowing(page("kvz-norms.5")).find(primary), std::string::npos) << primary;
}

TEST(FormatPages, NormsBlocksHaveTheirLinesGenderAndAgeGroup) {
  const std::string norms = page("kvz-norms.5");
  for (int block = 0; block < normsBlocks; ++block) {
    // The women's blocks (gender 2) come first, then the men's. With three age groups, block 4
    // would be gender 1 and group 4 % 3 + 1 = 2. The ASSERT below holds this arithmetic to
    // normsBlockOf.
    const int gender = block < ageGroupsPerGender ? 2 : 1;
    const int group = block % ageGroupsPerGender + 1;
    ASSERT_EQ(normsBlockOf(gender, group), block);
    // File lines count from 1. With blocks of 10 lines, block 1 would start at 1 * 10 + 1 = 11 and
    // end at 11 + 10 - 1 = 20, and its row would begin "2;11\-20;".
    const int first = block * normsBlockLines + 1;
    const std::string row = "\n" + std::to_string(block + 1) + ";" + std::to_string(first) + "\\-" +
                            std::to_string(first + normsBlockLines - 1) + ";" +
                            (gender == 2 ? "woman" : "man") + ";" + std::to_string(group) + ": ";
    EXPECT_NE(norms.find(row), std::string::npos) << "kvz-norms.5 lacks the row:" << row;
  }
  // The age groups' limits, in words.
  for (int group = 1; group <= ageGroupsPerGender; ++group) {
    // A limit is the last age of its group, so the next group starts one year above it. With
    // limits 20 and 30, group 2 reads "2: 21 to 30". The last group uses just the limit before it,
    // as it has no upper end.
    std::string words;
    if (group == 1) {
      words = "1: up to " + std::to_string(ageGroupLimits[0]) + " years";
    } else if (group == ageGroupsPerGender) {
      words = std::to_string(group) + ": " + std::to_string(ageGroupLimits[group - 2] + 1) +
              " and over";
    } else {
      words = std::to_string(group) + ": " + std::to_string(ageGroupLimits[group - 2] + 1) +
              " to " + std::to_string(ageGroupLimits[group - 1]);
    }
    EXPECT_NE(norms.find(words), std::string::npos) << words;
    // Ties the same limits to the code: group 1 is tried at its highest age, each later group at
    // its lowest.
    EXPECT_EQ(ageGroupOf(group == 1 ? ageGroupLimits[0] : ageGroupLimits[group - 2] + 1), group);
  }
}

// The field names that the page gives an event (its .I and .IR lines, in order), from the
// event's tag to the next tag.
std::vector<std::string> fieldsOf(const std::string& journal, std::string_view event) {
  // The closing newline makes the event name match whole, not as the start of a longer one.
  const std::string tag = ".TP\n.B " + std::string(event) + "\n";
  const std::size_t from = journal.find(tag);
  // The made-up entry shows up in the failed comparison and so names the event that the page
  // lacks.
  if (from == std::string::npos) return {"(no event " + std::string(event) + ")"};
  // Any .TP ends the event, so its fields must be listed without tags of their own. After the last
  // tag the text runs to the end of the page.
  std::size_t to = journal.find(".TP\n", from + tag.size());
  if (to == std::string::npos) to = journal.size();
  std::vector<std::string> fields;
  std::istringstream lines(journal.substr(from + tag.size(), to - from - tag.size()));
  // The name must be followed by a blank or the line's end: ".IR name ," gives "name", while ".I
  // kvz.cfg" is passed over because a dot follows "kvz".
  const std::regex field(R"(^\.IR? ([a-z_]+)( |$))");
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_search(line, match, field)) fields.push_back(match[1]);
  }
  return fields;
}

// Copies the views into strings so that both sides of the comparison have one type. N is deduced,
// as the field arrays may differ in length.
template <std::size_t N>
std::vector<std::string> named(const std::array<std::string_view, N>& names) {
  return std::vector<std::string>(names.begin(), names.end());
}

TEST(FormatPages, JournalEventsHaveTheirFieldsInOrder) {
  const std::string journal = page("kvz-journal.5");
  EXPECT_EQ(fieldsOf(journal, JournalEvent::start), named(journalStartFields));
  EXPECT_EQ(fieldsOf(journal, JournalEvent::reply), named(journalReplyFields));
  EXPECT_EQ(fieldsOf(journal, JournalEvent::file), named(journalFileFields));
  EXPECT_EQ(fieldsOf(journal, JournalEvent::shown), named(journalShownFields));
  EXPECT_EQ(fieldsOf(journal, JournalEvent::key), named(journalKeyFields));
  EXPECT_EQ(fieldsOf(journal, JournalEvent::resume), named(journalResumeFields));
  // For these three events the test looks just for the tag, not for fields.
  for (std::string_view last :
       {JournalEvent::complete, JournalEvent::failed, JournalEvent::brokenOff}) {
    EXPECT_NE(journal.find(".TP\n.B " + std::string(last) + "\n"), std::string::npos) << last;
  }
  // The leading fields have tags of their own, set with .I where events have .B. Their .TP lines
  // also keep them out of what fieldsOf collects for an event.
  for (std::string_view leading : journalLeadingFields) {
    EXPECT_NE(journal.find(".TP\n.I " + std::string(leading) + "\n"), std::string::npos) << leading;
  }
}

}  // namespace
}  // namespace kvztest
