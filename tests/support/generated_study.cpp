#include "support/generated_study.h"

#include <array>
#include <filesystem>
#include <utility>

#include "record/journal_layout.h"
#include "record/journal_line.h"
#include "record/norms_layout.h"
#include "record/result_file_name.h"
#include "record/result_layout.h"
#include "study/recomputation.h"

namespace kvztest {
namespace {

constexpr std::string_view crlf = "\r\n";
constexpr int generatedNorm = 5;

void addValue(std::string& line, std::string_view value) {
  line.append(value);
  line.append(resultSeparator);
}

std::string codeOf(const GeneratedRun& run) {
  return "Gen" + std::to_string(100000 + run.number).substr(1);
}

std::string journalOf(const std::string& folder, const GeneratedQuestionnaire& items,
                      const GeneratedRun& run) {
  const int count = static_cast<int>(items.scales.size());
  std::string journal;
  JournalLine line;
  WallTime time{1767610800000, 3600, 36000};  // 2026-01-05 10:00 local
  std::int64_t ms = 0;
  const auto begin = [&](std::string_view event) { beginJournalLine(line, time, ms, event); };
  const auto end = [&] {
    endJournalLine(line);
    journal.append(journalLineText(line));
  };
  begin(JournalEvent::start);
  for (const std::string& field :
       {std::to_string(journalFormatVersion), std::string("1.0.0"), folder, std::to_string(count),
        std::string("0"), std::string("items.dat"), std::string("instr.dat"),
        std::string("norms.dat"), std::string(64, '0')}) {
    addJournalField(line, field);
  }
  end();
  const std::string code = codeOf(run);
  for (const auto& [question, reply] : std::vector<std::pair<std::string_view, std::string>>{
           {JournalQuestion::surname, code},
           {JournalQuestion::firstName, "Jan"},
           {JournalQuestion::gender, std::to_string(run.gender)},
           {JournalQuestion::age, std::to_string(run.age)},
           {JournalQuestion::biologist, "2"},
           {JournalQuestion::date, "1.1.2026"}}) {
    begin(JournalEvent::reply);
    addJournalField(line, question);
    addJournalField(line, reply);
    addJournalHexField(line, reply);
    end();
  }
  int second = time.daySeconds;
  for (int i = 0; i < count; ++i) {
    const auto at = static_cast<std::size_t>(i);
    begin(JournalEvent::shown);
    addJournalNumber(line, i + 1);
    addJournalNumber(line, items.scales[at]);
    addJournalNumber(line, items.keys[at]);
    addJournalNumber(line, second);
    end();
    const int seconds = run.seconds[at];
    ms += seconds * 1000 + 400;
    time.unixMilliseconds += seconds * 1000 + 400;
    begin(JournalEvent::key);
    addJournalNumber(line, i + 1);
    addJournalNumber(line, '0' + run.answers[at]);
    addJournalField(line, JournalValue::accepted);
    addJournalNumber(line, second);
    addJournalNumber(line, second + seconds);
    addJournalNumber(line, seconds);
    addJournalNumber(line, seconds * 1000 + 400);
    end();
    second += seconds;
  }
  begin(JournalEvent::complete);
  for (const std::string_view extension :
       {answerFileExtension, rawScoreFileExtension, normScoreFileExtension, timeFileExtension}) {
    addJournalField(line, code + std::string(extension) + std::to_string(run.gender));
  }
  end();
  return journal;
}

}  // namespace

void writeGeneratedQuestionnaire(const Workspace& folder, const GeneratedQuestionnaire& items) {
  const int count = static_cast<int>(items.scales.size());
  std::string config;
  for (const std::string& line : {std::to_string(count), std::string("0"), std::string("items.dat"),
                                  std::string("instr.dat"), std::string("norms.dat")}) {
    config += line + std::string(crlf);
  }
  folder.write("kvz.cfg", config);
  std::string instructions;
  for (int line = 1; line <= 18; ++line) instructions += "pokyn " + std::to_string(line) + "\r\n";
  folder.write("instr.dat", instructions);
  std::string itemFile;
  for (int item = 1; item <= maxItems; ++item) {
    const auto at = static_cast<std::size_t>(item - 1);
    itemFile += items.itemLine + " " + std::to_string(item) + "\r\n";
    for (int line = 2; line <= 12; ++line) itemFile += "\r\n";
    const bool given = item <= count;
    itemFile += std::to_string(given ? items.scales[at] : 1) + "\r\n" +
                std::to_string(given ? items.keys[at] : 1) + "\r\n";
  }
  folder.write("items.dat", itemFile);
  std::string norms;
  for (int block = 0; block < normsBlocks; ++block) {
    for (int raw = 0; raw <= maxRawScore; ++raw) {
      for (int scale = 1; scale <= primaryScales; ++scale) norms += "   5";
      norms += crlf;
    }
  }
  folder.write("norms.dat", norms);
}

void writeGeneratedRun(const Workspace& folder, const GeneratedQuestionnaire& items,
                       const GeneratedRun& run) {
  const int count = static_cast<int>(items.scales.size());
  std::vector<ReplayedItem> replayed(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < replayed.size(); ++i) {
    replayed[i].scaleLine = std::to_string(items.scales[i]);
    replayed[i].keyLine = std::to_string(items.keys[i]);
    replayed[i].answer = run.answers[i];
    replayed[i].seconds = run.seconds[i];
  }
  NormsTable block{};
  for (auto& scale : block) scale.fill(generatedNorm);
  const RecomputedScores scores = recomputeScores(replayed, &block);
  const std::string code = codeOf(run);
  const std::string genderText = std::to_string(run.gender);
  const std::string ageText = std::to_string(run.age);
  std::string answers;
  for (int slot = 1; slot < fullNameSlot; ++slot) addValue(answers, scores.marks[slot]);
  for (const std::string& value :
       {code + " Jan", genderText, ageText, std::string("1.1.2026"), code}) {
    addValue(answers, value);
  }
  const std::string closing = "2" + std::string(resultSeparator) +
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
         {code, std::string(), genderText, ageText, std::string(constantValue)}) {
      addValue(text, value);
    }
    return text + closing;
  };
  std::array<int, maxScale + 1> norms = scores.rawScores;
  for (int scale = 1; scale <= maxScale; ++scale) norms[scale] = (*scores.normScores)[scale];
  folder.write(code + std::string(answerFileExtension) + genderText, answers);
  folder.write(code + std::string(rawScoreFileExtension) + genderText, scaleFile(scores.rawScores));
  folder.write(code + std::string(normScoreFileExtension) + genderText, scaleFile(norms));
  folder.write(code + std::string(timeFileExtension) + genderText, scaleFile(scores.scaleSeconds));
  folder.write(code + std::string(journalFileExtension) + genderText,
               journalOf(std::filesystem::canonical(folder.path()).string(), items, run));
}

}  // namespace kvztest
