/*
 * Builds the file set of one finished run as strings in memory. generatedRunFiles first recomputes
 * the scores from the replayed answers, then lays out the answer text and three per-scale texts,
 * which share one closing part. Given a journal folder, journalOf also turns the same answers into
 * a sequence of journal events on a simulated clock. Both form result file names from the
 * respondent's code, an extension and the gender text, so the two must change together.
 */
#include "generated_run.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "record/journal_layout.h"
#include "record/journal_line.h"
#include "record/result_file_name.h"
#include "record/result_layout.h"

namespace {

// The separator ends a value rather than standing between two, so an empty value still takes its
// place as a bare separator.
void addValue(std::string& line, std::string_view value) {
  line.append(value);
  line.append(resultSeparator);
}

// The journal of the run, from its start on 2026-01-05 10:00 local time to its complete line.
std::string journalOf(const GeneratedRespondent& who, const std::string& folder,
                      const std::vector<ReplayedItem>& replayed) {
  std::string journal;
  JournalLine line;
  WallTime time{1767610800000, 3600, 36000};
  std::int64_t ms = 0;
  // Time and ms are captured by reference, so each line is stamped with the clock as it stands
  // when begin is called. The one line buffer is reused: fields go in between begin and end.
  const auto begin = [&](std::string_view event) { beginJournalLine(line, time, ms, event); };
  const auto end = [&] {
    endJournalLine(line);
    journal.append(journalLineText(line));
  };
  begin(JournalEvent::start);
  for (const std::string& field :
       {std::to_string(journalFormatVersion), std::string("1.0.0"), folder,
        std::to_string(replayed.size()), std::string("0"), std::string("items.dat"),
        std::string("instr.dat"), std::string("norms.dat"), std::string(64, '0')}) {
    addJournalField(line, field);
  }
  end();
  for (const auto& [question, reply] : std::vector<std::pair<std::string_view, std::string>>{
           {JournalQuestion::surname, who.surname},
           {JournalQuestion::firstName, who.firstName},
           {JournalQuestion::gender, who.genderText},
           {JournalQuestion::age, who.ageText},
           {JournalQuestion::biologist, std::to_string(who.biologist)},
           {JournalQuestion::date, who.date}}) {
    begin(JournalEvent::reply);
    addJournalField(line, question);
    addJournalField(line, reply);
    addJournalHexField(line, reply);
    end();
  }
  int second = time.daySeconds;
  // The clock moves between an item's shown and key lines. An item of 3 seconds adds 3400 to ms
  // but 3 to second; if it is the first, its key line ends with 36000, 36003, 3 and 3400.
  for (std::size_t i = 0; i < replayed.size(); ++i) {
    const int item = static_cast<int>(i + 1);
    const int seconds = replayed[i].seconds;
    begin(JournalEvent::shown);
    addJournalNumber(line, item);
    // std::stoi throws when the text does not start with a number, so both lines must hold one.
    addJournalNumber(line, std::stoi(replayed[i].scaleLine));
    addJournalNumber(line, std::stoi(replayed[i].keyLine));
    addJournalNumber(line, second);
    end();
    ms += seconds * 1000 + 400;
    time.unixMilliseconds += seconds * 1000 + 400;
    begin(JournalEvent::key);
    addJournalNumber(line, item);
    // The key is journalled as a character code: answer 1 gives 49.
    addJournalNumber(line, '0' + replayed[i].answer);
    addJournalField(line, JournalValue::accepted);
    addJournalNumber(line, second);
    addJournalNumber(line, second + seconds);
    addJournalNumber(line, seconds);
    addJournalNumber(line, seconds * 1000 + 400);
    end();
    second += seconds;
  }
  begin(JournalEvent::complete);
  // Same names and order as the result files that generatedRunFiles returns.
  for (const std::string_view extension :
       {answerFileExtension, rawScoreFileExtension, normScoreFileExtension, timeFileExtension}) {
    addJournalField(line, who.code + std::string(extension) + who.genderText);
  }
  end();
  return journal;
}

}  // namespace

std::vector<GeneratedFile> generatedRunFiles(const GeneratedRespondent& who,
                                             const std::vector<ReplayedItem>& replayed,
                                             const NormsTable& block,
                                             const std::string& journalFolder) {
  const RecomputedScores scores = recomputeScores(replayed, &block);
  std::string answers;
  // Marks start at index 1 and stop before fullNameSlot, so the full name added next lands in that
  // slot.
  for (int slot = 1; slot < fullNameSlot; ++slot) addValue(answers, scores.marks[slot]);
  for (const std::string& value :
       {who.surname + " " + who.firstName, who.genderText, who.ageText, who.date, who.code}) {
    addValue(answers, value);
  }
  // The two adjacent separators leave an empty value between the speed class and the total
  // seconds.
  const std::string closing = std::to_string(who.biologist) + std::string(resultSeparator) +
                              std::to_string(scores.speedClass) + std::string(resultSeparator) +
                              std::string(resultSeparator) + std::to_string(scores.totalSeconds) +
                              std::string(resultSeparator) + std::string(resultLineEnd);
  addValue(answers, blankValue);
  addValue(answers, constantValue);
  answers += closing;
  const auto scaleFile = [&](const std::array<int, maxScale + 1>& values) {
    std::string text;
    for (int scale = 1; scale <= maxScale; ++scale) addValue(text, std::to_string(values[scale]));
    for (const std::string& value :
         {who.code, std::string(), who.genderText, who.ageText, std::string(constantValue)}) {
      addValue(text, value);
    }
    return text + closing;
  };
  // Copying the raw scores gives scaleFile the array type it takes; scales 1 to maxScale are then
  // overwritten. normScores must hold a value here.
  std::array<int, maxScale + 1> norms = scores.rawScores;
  for (int scale = 1; scale <= maxScale; ++scale) norms[scale] = (*scores.normScores)[scale];
  const auto named = [&](std::string_view extension) {
    return who.code + std::string(extension) + who.genderText;
  };
  std::vector<GeneratedFile> files = {{named(answerFileExtension), std::move(answers)},
                                      {named(rawScoreFileExtension), scaleFile(scores.rawScores)},
                                      {named(normScoreFileExtension), scaleFile(norms)},
                                      {named(timeFileExtension), scaleFile(scores.scaleSeconds)}};
  if (!journalFolder.empty()) {
    files.push_back({named(journalFileExtension), journalOf(who, journalFolder, replayed)});
  }
  return files;
}
