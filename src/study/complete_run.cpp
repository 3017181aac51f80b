#include "study/complete_run.h"
#include "platform/messages.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "items/item_scoring.h"
#include "platform/digest.h"
#include "platform/numbers.h"
#include "record/journal_layout.h"
#include "record/norms_layout.h"
#include "record/result_file_name.h"
#include "record/scale_labels.h"
#include "study/journal_items.h"
#include "study/recomputation.h"
#include "study/result_files_reading.h"
#include "study/result_line.h"
#include "tools/common/whole_file.h"

namespace {

// A score or time file of the run, read into `bytes`; nothing (and a fault) when it is missing
// or no such file.
std::optional<ScaleFile> scaleFileOf(StudyFolder& folder, const std::string& name,
                                     std::string_view role, std::string& bytes, bool& read) {
  read = readRunFile(folder, name, role, bytes);
  if (!read) return std::nullopt;
  ResultFault fault;
  auto file = readScaleFile(bytes, fault);
  if (!file) folder.fail(name, 1, fault.column, fault.message);
  return file;
}

// The content digest of a run from the bytes of its files.
std::string contentDigestOf(const RunBytes& bytes) {
  std::string content;
  const auto append = [&](std::string_view extension, const std::string& file, bool read) {
    content.append(extension);
    content += '\0';
    content += read ? std::to_string(file.size()) : "none";
    content += '\0';
    if (read) content += file;
  };
  append(answerFileExtension, bytes.answer, true);
  append(rawScoreFileExtension, bytes.raw, bytes.rawRead);
  append(normScoreFileExtension, bytes.norm, bytes.normRead);
  append(timeFileExtension, bytes.time, bytes.timeRead);
  append(journalFileExtension, bytes.journal, bytes.journalRead);
  return std::string(digestOf(content).view());
}

// A run id as kvz writes it: 32 lower-case hex digits.
bool isRunId(std::string_view text) {
  if (text.size() != 32) return false;
  for (const char c : text) {
    if ((c < '0' || c > '9') && (c < 'a' || c > 'f')) return false;
  }
  return true;
}

// The digest of the run's identity without a journal: the answer file's name and the four
// result files, each after its length, so that no bytes moved from one to the next give the
// same digest.
std::string filesDigestOf(const std::string& run, const RunBytes& bytes) {
  std::string content;
  const auto append = [&](const std::string& part, bool read) {
    content += read ? std::to_string(part.size()) : "none";
    content += '\0';
    if (read) content += part;
  };
  append(run, true);
  append(bytes.answer, true);
  append(bytes.raw, bytes.rawRead);
  append(bytes.norm, bytes.normRead);
  append(bytes.time, bytes.timeRead);
  return std::string(digestOf(content).view());
}

// The run's items as the recomputation takes them; nothing when a line or an answer is unknown.
std::optional<std::vector<ReplayedItem>> replayedItems(int items, const QuestionnaireFiles& files,
                                                       const std::vector<JournalItem>& journalItems,
                                                       const RunJournal* journal,
                                                       const AnswerFile& answers,
                                                       bool& timesKnown) {
  std::vector<ReplayedItem> replayed(static_cast<std::size_t>(items));
  const bool answersInJournal = journal != nullptr && journal->summary.answersInOrder &&
                                journal->summary.answeredItems >= items;
  timesKnown = answersInJournal;
  for (int item = 1; item <= items; ++item) {
    ReplayedItem& replay = replayed[static_cast<std::size_t>(item - 1)];
    const JournalItem* fromJournal =
        item <= static_cast<int>(journalItems.size()) ? &journalItems[item - 1] : nullptr;
    if (files.items) {
      replay.scaleLine = (*files.items)[item].lines[itemScaleLine].view();
      replay.keyLine = (*files.items)[item].lines[itemKeyLine].view();
    } else if (fromJournal != nullptr && fromJournal->scale) {
      // The journal writes the numbers that kvz read from the lines.
      replay.scaleLine = std::to_string(*fromJournal->scale);
      replay.keyLine = fromJournal->key ? std::to_string(*fromJournal->key) : std::string();
    } else {
      return std::nullopt;
    }
    if (answersInJournal) {
      const std::optional<int> answer = answerOfKeyCode(journal->summary.answers[item - 1]);
      if (!answer) return std::nullopt;
      replay.answer = *answer;
      replay.seconds = journal->summary.itemSeconds[item - 1];
    } else {
      if (item >= fullNameSlot) return std::nullopt;
      const int slot = scaleSlotOf(parseInteger(replay.scaleLine).value);
      const auto answer =
          answerForMark(answers.slots[item], slot, parseInteger(replay.keyLine).value);
      if (!answer) return std::nullopt;
      replay.answer = *answer;
    }
  }
  return replayed;
}

// The longest run of one answer key in item order.
int longestSameKeyOf(const std::vector<int>& answers) {
  int longest = 0;
  int current = 0;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    current = i > 0 && answers[i] == answers[i - 1] ? current + 1 : 1;
    longest = std::max(longest, current);
  }
  return longest;
}

// The four files of a run, by name and as read.
struct RunFiles {
  std::string answerName, rawName, normName, timeName;
  const AnswerFile* answers;
  const ScaleFile *raw, *norm, *time;
};

// Compares the recomputed scores (and, with the journal's times, the marks, scale times, total
// time and speed class) with the files; each difference is a warning at its value.
bool differsFromFiles(StudyFolder& folder, const RunFiles& files,
                      const RecomputedScores& recomputed, bool timesKnown, int items) {
  bool mismatch = false;
  const auto compare = [&](const std::string& name, const ScaleFile& file, int scale, int expected,
                           std::string_view what) {
    if (file.values[scale] == expected) return;
    mismatch = true;
    folder.warn(name, 1, file.columns[scale],
                filled(translated(what), {scaleLabel(scale), std::to_string(file.values[scale]),
                                          std::to_string(expected)}));
  };
  const std::string_view source =
      timesKnown
          ? translatable(
                "scale {1}: the file holds {2}, the journal's answers and the items give {3}")
          : translatable("scale {1}: the file holds {2}, the marks and the items give {3}");
  for (int scale = 1; scale <= maxScale; ++scale) {
    compare(files.rawName, *files.raw, scale, recomputed.rawScores[scale], source);
    if (recomputed.normScores) {
      compare(files.normName, *files.norm, scale, (*recomputed.normScores)[scale],
              translatable("scale {1}: the file holds {2}, the raw scores and the norms file give "
                           "{3}"));
    }
    if (timesKnown) {
      compare(files.timeName, *files.time, scale, recomputed.scaleSeconds[scale],
              translatable("scale {1}: the file holds {2}, the journal's item times give {3}"));
    }
  }
  if (!timesKnown) return mismatch;
  const AnswerFile& answers = *files.answers;
  for (int slot = 1; slot < fullNameSlot && slot <= items; ++slot) {
    if (answers.slots[slot] == recomputed.marks[slot]) continue;
    mismatch = true;
    folder.warn(files.answerName, 1, answers.columns[slot],
                filled(translated("item {1}: the mark is {2}, the journal's answer gives {3}"),
                       {std::to_string(slot), answers.slots[slot], recomputed.marks[slot]}));
  }
  if (answers.closing.totalSeconds != recomputed.totalSeconds ||
      answers.closing.speedClass != recomputed.speedClass) {
    mismatch = true;
    folder.warn(files.answerName, 0, 0,
                translated("the total time or speed class is not what the journal's item times "
                           "give"));
  }
  return mismatch;
}

// The figures that only the journal gives: fast answers, refused keys, the longest run of one
// key, a resume, and an item count other than kvz.cfg's.
void noteJournalQuality(StudyRun& result, const RunJournal& journal,
                        std::optional<int> configuredItems, int items) {
  int fast = 0;
  int refused = 0;
  std::vector<int> keys;
  for (const ItemRecordOfRun& record : result.itemRecords) {
    if ((record.seconds && *record.seconds == 0) ||
        (record.milliseconds && *record.milliseconds < fastAnswerMilliseconds)) {
      ++fast;
    }
    refused += static_cast<int>(record.refusedKeys.size());
    if (record.answer) keys.push_back(*record.answer);
  }
  result.fastItems = fast;
  result.refusedKeysTotal = refused;
  result.longestSameKey = longestSameKeyOf(keys);
  result.resumed = journal.summary.resumes > 0;
  if (configuredItems) result.itemsMismatch = *configuredItems != items;
}

// kvz's version and the questionnaire files' names: the journal's start line, else kvz.cfg.
void noteQuestionnaireFiles(StudyRun& result, const StudyFolder& folder,
                            const RunJournal* journal) {
  if (journal != nullptr && journal->summary.started) {
    const JournalStart& start = journal->summary.start;
    result.version = start.kvzVersion;
    result.itemFile = start.itemFile;
    result.instructionFile = start.instructionFile;
    result.normsFile = start.normsFile;
    result.itemFileDigest = journal->summary.itemsDigest;
  } else if (folder.files().config) {
    result.itemFile = folder.files().itemFileName;
    result.instructionFile = utf8Of(folder.files().config->instructionFileName);
    result.normsFile = folder.files().normsFileName;
  }
  if (result.itemFileDigest.empty()) result.itemFileDigest = folder.files().itemFileDigest;
}

// The range of the norm scores of the sixteen scales in the run's norms block.
void noteNormsRange(StudyRun& result, const NormsTable& block) {
  int lowest = block[1][0];
  int highest = lowest;
  for (int scale = 1; scale <= primaryScales; ++scale) {
    for (const std::int16_t score : block[static_cast<std::size_t>(scale)]) {
      lowest = std::min<int>(lowest, score);
      highest = std::max<int>(highest, score);
    }
  }
  result.normsLowest = lowest;
  result.normsHighest = highest;
}

}  // namespace

void readCompleteRun(StudyFolder& folder, const std::string& run, std::size_t at, RunBytes& bytes,
                     const RunJournal* journal, bool journalDamaged) {
  const std::string rawName = siblingName(run, at, rawScoreFileExtension);
  const std::string normName = siblingName(run, at, normScoreFileExtension);
  const std::string timeName = siblingName(run, at, timeFileExtension);
  const auto raw =
      scaleFileOf(folder, rawName, translatable("raw score file"), bytes.raw, bytes.rawRead);
  if (!raw) return;
  const auto norm =
      scaleFileOf(folder, normName, translatable("norm score file"), bytes.norm, bytes.normRead);
  if (!norm) return;
  const auto time =
      scaleFileOf(folder, timeName, translatable("time file"), bytes.time, bytes.timeRead);
  if (!time) return;
  ResultFault fault;
  const auto answers = readAnswerFile(bytes.answer, *raw, fault);
  if (!answers) {
    folder.fail(run, 1, fault.column, fault.message);
    return;
  }

  // The four files of a run repeat the respondent's values: a file edited apart from the
  // others shows here.
  for (const auto& [name, file] : {std::pair{normName, &*norm}, std::pair{timeName, &*time}}) {
    if (file->code != raw->code || file->genderText != raw->genderText ||
        file->ageText != raw->ageText || !(file->closing == raw->closing)) {
      folder.warn(name, 0, 0,
                  filled(translated("the code, gender, age or closing values are not those of {1}"),
                         {rawName}));
    }
  }
  if (!(answers->closing == raw->closing)) {
    folder.warn(run, 0, 0,
                filled(translated("the biologist, speed class or total time is not that of {1}"),
                       {rawName}));
  }

  StudyRun result;
  result.folder = folder.folder();
  result.run = run;
  result.hasJournal = journal != nullptr;
  result.journalDamaged = journalDamaged;
  int items = 0;
  if (journal != nullptr && itemCountOf(*journal)) {
    items = *itemCountOf(*journal);
  } else if (folder.configuredItems()) {
    items = *folder.configuredItems();
  }
  items = std::clamp(items, 0, maxItems);
  if (journal != nullptr || folder.configuredItems()) result.items = items;
  result.respondentSlotsOverwritten = std::clamp(items - fullNameSlot + 1, 0, 5);

  // The respondent: the score files hold code, gender and age as typed; name and date only
  // the answer file (where items have not overwritten them) and the journal.
  // Items 207 and 208 write their marks over the gender and the age in all four files: then
  // the gender comes from the journal or the file name, the age from the journal alone.
  result.code = utf8Of(raw->code);
  result.genderText = utf8Of(raw->genderText);
  result.ageText = utf8Of(raw->ageText);
  if (items >= genderSlot) {
    result.genderText =
        journal != nullptr ? journal->summary.gender : std::string(genderTextIn(run, at));
  }
  if (items >= ageSlot) result.ageText = journal != nullptr ? journal->summary.age : "";
  result.gender = parseInteger(result.genderText).value;
  if (!result.ageText.empty()) {
    result.age = parseInteger(result.ageText).value;
    result.ageGroup = ageGroupOf(*result.age);
  }
  result.biologist = std::to_string(answers->closing.biologist);
  result.speedClass = answers->closing.speedClass;
  result.totalSeconds = answers->closing.totalSeconds;
  noteQuestionnaireFiles(result, folder, journal);
  if (journal != nullptr) {
    result.name = respondentNameOf(*journal);
    result.date = journal->summary.date;
    result.started = journal->summary.startTime;
    result.ended = journal->summary.lastTime;  // the run's own last line
  } else {
    if (items < fullNameSlot) result.name = utf8Of(answers->name);
    if (items < dateSlot) result.date = utf8Of(answers->date);
    if (answers->extraValues > 0) {
      folder.warn(
          run, 1, answers->columns[fullNameSlot],
          filled(answers->splitAmbiguous
                     ? translated("the name, the date or the code holds \", \" and there is no "
                                  "journal: the texts cannot be told apart for sure; check name "
                                  "\"{1}\" and date \"{2}\"")
                     : translated("the name, the date or the code holds \", \" and there is no "
                                  "journal: the texts were split at the gender and age; check "
                                  "name \"{1}\" and date \"{2}\""),
                 {result.name, result.date}),
          translated("the name, the date or the code holds \", \" and there is no journal: "
                     "check the name and the date"));
    }
  }
  for (int scale = 1; scale <= maxScale; ++scale) {
    result.rawScores[scale] = raw->values[scale];
    result.normScores[scale] = norm->values[scale];
    result.scaleSeconds[scale] = time->values[scale];
  }
  // Without a journal or kvz.cfg the item count is unknown: every slot is shown, and nothing
  // can be recomputed.
  const int shownSlots = result.items ? items : fullNameSlot - 1;
  for (int slot = 1; slot < fullNameSlot && slot <= shownSlots; ++slot) {
    result.marks[slot] = answers->slots[slot];
  }

  static const std::vector<JournalItem> noItems;
  const std::vector<JournalItem>& journalItems = journal != nullptr ? journal->items : noItems;
  bool timesKnown = false;
  const auto replayed = result.items ? replayedItems(items, folder.files(), journalItems, journal,
                                                     *answers, timesKnown)
                                     : std::nullopt;
  std::optional<RecomputedScores> recomputed;
  const NormsTable* block = nullptr;
  const std::optional<int> blockOfRun = normsBlockFor(result.gender, result.ageGroup);
  if (folder.files().norms && blockOfRun) {
    block = &(*folder.files().norms)[static_cast<std::size_t>(*blockOfRun)];
  }
  if (block != nullptr) noteNormsRange(result, *block);
  if (replayed) recomputed = recomputeScores(*replayed, block);

  result.itemRecords.reserve(static_cast<std::size_t>(items));
  for (int item = 1; item <= items; ++item) {
    ItemRecordOfRun record;
    record.item = item;
    const JournalItem* fromJournal = item <= static_cast<int>(journalItems.size())
                                         ? &journalItems[static_cast<std::size_t>(item - 1)]
                                         : nullptr;
    // The scale is the slot the item was scored on: a number outside 0 to 28 books on 0.
    if (folder.files().items) {
      record.scale = scaleSlotOf(folder.files().itemScales[item]);
      record.key = folder.files().itemKeys[item];
    } else if (fromJournal != nullptr) {
      if (fromJournal->scale) record.scale = scaleSlotOf(*fromJournal->scale);
      record.key = fromJournal->key;
    }
    if (item < fullNameSlot) {
      record.mark = answers->slots[item];
    } else if (recomputed) {
      record.mark = recomputed->marks[item];
    }
    if (fromJournal != nullptr) {
      record.answer = fromJournal->answer;
      record.seconds = fromJournal->seconds;
      record.milliseconds = fromJournal->milliseconds;
      record.refusedKeys = fromJournal->refusedKeys;
    }
    result.itemRecords.push_back(std::move(record));
  }

  if (recomputed) {
    const RunFiles files{run, rawName, normName, timeName, &*answers, &*raw, &*norm, &*time};
    result.recomputedMismatch = differsFromFiles(folder, files, *recomputed, timesKnown, items);
  }
  if (journal != nullptr) noteJournalQuality(result, *journal, folder.configuredItems(), items);
  result.filesDigest = filesDigestOf(run, bytes);
  if (journal != nullptr && journal->summary.started && journal->summary.badLine == 0 &&
      journal->summary.start.format.value_or(0) >= 2 && isRunId(journal->summary.start.runId)) {
    result.runId = journal->summary.start.runId;
  }
  if (folder.reading().contentDigests) result.contentDigest = contentDigestOf(bytes);
  if (folder.reading().keyLines && journal != nullptr) result.keyLines = journal->keyLines;
  folder.study().runs.push_back(std::move(result));
}
