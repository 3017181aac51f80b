#include "study/study.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <system_error>

#include "items/item_scoring.h"
#include "platform/codepage.h"
#include "platform/journal_file.h"
#include "platform/numbers.h"
#include "record/journal_layout.h"
#include "record/journal_reading.h"
#include "record/norms_layout.h"
#include "record/result_file_name.h"
#include "record/scale_labels.h"
#include "study/journal_items.h"
#include "study/questionnaire_files.h"
#include "study/recomputation.h"
#include "study/result_files_reading.h"

namespace {

// Below this many milliseconds an answer counts as too fast to have been read.
constexpr long long fastAnswerMilliseconds = 300;

// Enters a folder for the lifetime of the object: kvz's readers take names as a run in the
// folder does.
struct WorkingFolder {
  std::filesystem::path previous;
  bool entered = false;

  explicit WorkingFolder(const std::filesystem::path& folder) {
    std::error_code error;
    previous = std::filesystem::current_path(error);
    if (error) return;
    std::filesystem::current_path(folder, error);
    entered = !error;
  }
  ~WorkingFolder() {
    std::error_code error;
    if (entered) std::filesystem::current_path(previous, error);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;
};

std::optional<std::string> bytesOf(const std::string& name) {
  std::ifstream stream(name, std::ios::binary);
  if (!stream) return std::nullopt;
  std::ostringstream bytes;
  bytes << stream.rdbuf();
  if (stream.bad()) return std::nullopt;
  return std::move(bytes).str();
}

std::optional<int> wholeNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const ParsedInteger parsed = parseInteger(text);
  if (parsed.errorPosition != 0) return std::nullopt;
  return parsed.value;
}

// The first `count` characters of a UTF-8 text.
std::string firstCharacters(const std::string& text, int count) {
  std::size_t at = 0;
  for (int i = 0; i < count && at < text.size(); ++i) {
    const int length = utf8SequenceLength(static_cast<unsigned char>(text[at]));
    at += static_cast<std::size_t>(length > 0 ? length : 1);
  }
  return text.substr(0, std::min(at, text.size()));
}

// A run's journal, read.
struct LoadedJournal {
  JournalText text;
  JournalSummary summary;
  bool locked = false;
};

// How a journal's run stands, in the words of `kvz --resume`.
std::string standingOf(const LoadedJournal& journal) {
  if (journal.text.badLine != 0) return "unreadable";
  if (journal.locked) return "running";
  if (journal.summary.ending == JournalEvent::failed) {
    return "failed " + journal.summary.endingDetail;
  }
  if (journal.summary.ending == JournalEvent::brokenOff) {
    return std::string(JournalEvent::brokenOff);
  }
  return "crashed";
}

// The name of a run's file of another extension: `at` is where ".s%" stands in `run`.
std::string siblingName(const std::string& run, std::size_t at, std::string_view extension) {
  return run.substr(0, at) + std::string(extension) + run.substr(at + answerFileExtension.size());
}

class FolderReader {
 public:
  FolderReader(Study& study, std::string folder) : study_(study), folder_(std::move(folder)) {}

  void readQuestionnaire() {
    files_ = readQuestionnaireFiles();
    for (const std::string& name : files_.unusable) {
      warn(name, 0, 0, "no file that can be read: the runs are read without it");
    }
  }

  // One answer file (or placeholder) and the journal beside it.
  void readRun(const std::string& run, std::size_t at, bool journalPresent) {
    const std::string journalName = siblingName(run, at, journalFileExtension);
    std::optional<LoadedJournal> journal;
    if (journalPresent) journal = loadJournal(journalName);
    const auto bytes = bytesOf(run);
    if (!bytes) {
      fail(run, 0, 0, "the answer file cannot be read");
      return;
    }
    if (journal && journal->summary.ending != JournalEvent::complete) {
      addUnfinished(run, &*journal);
    } else if (isPlaceholder(*bytes)) {
      if (journal) {
        fail(run, 0, 0,
             "the journal " + journalName +
                 " says the run is complete, but the answer file holds the placeholder");
      } else {
        warn(run, 0, 0, "a placeholder: the run never wrote its answers (see unfinished.csv)");
        addUnfinished(run, nullptr);
      }
    } else {
      readCompleteRun(run, at, *bytes, journal ? &*journal : nullptr);
    }
  }

  // A journal whose answer file is not there.
  void readLoneJournal(const std::string& journalName, std::size_t at) {
    const std::optional<LoadedJournal> journal = loadJournal(journalName);
    if (!journal) return;
    const std::string run = journalName.substr(0, at) + std::string(answerFileExtension) +
                            journalName.substr(at + journalFileExtension.size());
    if (journal->summary.ending == JournalEvent::complete) {
      fail(journalName, 0, 0, "the run is complete, but its answer file " + run + " is missing");
    } else {
      addUnfinished(run, &*journal);
    }
  }

 private:
  std::string pathOf(const std::string& name) const { return folder_ + "/" + name; }

  void warn(const std::string& name, int line, int column, std::string message) {
    study_.issues.push_back({pathOf(name), line, column, false, std::move(message)});
  }
  void fail(const std::string& name, int line, int column, std::string message) {
    study_.issues.push_back({pathOf(name), line, column, true, std::move(message)});
    ++study_.unreadableRuns;
  }

  std::optional<LoadedJournal> loadJournal(const std::string& name) {
    std::string content;
    LoadedJournal journal;
    if (!readJournalFile(name, content, journal.locked)) {
      warn(name, 0, 0, "the journal cannot be read; the run is read without it");
      return std::nullopt;
    }
    journal.text = readJournalText(content);
    journal.summary = summarizeJournal(journal.text);
    if (journal.text.badLine != 0) {
      warn(name, journal.text.badLine, 1, "no journal line: the journal is read up to it");
    }
    if (!journal.summary.started) {
      warn(name, 1, 1, "the journal does not begin with a start line; the run is read without it");
      return std::nullopt;
    }
    return journal;
  }

  std::optional<int> configuredItems() const {
    if (!files_.config) return std::nullopt;
    return files_.config->itemCount;
  }

  static std::optional<int> itemCountOf(const LoadedJournal& journal) {
    return wholeNumber(journal.summary.start[3]);
  }

  static std::string journalName(const LoadedJournal& journal) {
    return firstCharacters(journal.summary.surname + " " + journal.summary.firstName,
                           Text30::capacity());
  }

  void addUnfinished(const std::string& run, const LoadedJournal* journal) {
    UnfinishedRun unfinished;
    unfinished.folder = folder_;
    unfinished.run = run;
    if (journal != nullptr) {
      unfinished.name = journalName(*journal);
      unfinished.itemsAnswered = journal->summary.answeredItems;
      unfinished.items = itemCountOf(*journal);
      unfinished.lastEvent = journal->summary.lastTime;
      unfinished.ended = standingOf(*journal);
    } else {
      unfinished.items = configuredItems();
      unfinished.ended = "placeholder";
    }
    study_.unfinished.push_back(std::move(unfinished));
  }

  std::optional<ScaleFile> scaleFileOf(const std::string& name, std::string_view role) {
    const auto bytes = bytesOf(name);
    if (!bytes) {
      fail(name, 0, 0, "the run's " + std::string(role) + " is missing or cannot be read");
      return std::nullopt;
    }
    ResultFault fault;
    auto file = readScaleFile(*bytes, fault);
    if (!file) fail(name, 1, fault.column, fault.message);
    return file;
  }

  void readCompleteRun(const std::string& run, std::size_t at, const std::string& bytes,
                       const LoadedJournal* journal);

  Study& study_;
  std::string folder_;
  QuestionnaireFiles files_;
};

// The run's items as the recomputation takes them; nothing when a line or an answer is unknown.
std::optional<std::vector<ReplayedItem>> replayedItems(int items, const QuestionnaireFiles& files,
                                                       const std::vector<JournalItem>& journalItems,
                                                       const LoadedJournal* journal,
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
      replay.scaleLine = fromJournal->scaleLine;
      replay.keyLine = fromJournal->keyLine;
    } else {
      return std::nullopt;
    }
    if (answersInJournal) {
      replay.answer = journal->summary.answers[item - 1] - '0';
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

void FolderReader::readCompleteRun(const std::string& run, std::size_t at, const std::string& bytes,
                                   const LoadedJournal* journal) {
  const std::string rawName = siblingName(run, at, rawScoreFileExtension);
  const std::string normName = siblingName(run, at, normScoreFileExtension);
  const std::string timeName = siblingName(run, at, timeFileExtension);
  const auto raw = scaleFileOf(rawName, "raw score file");
  if (!raw) return;
  const auto norm = scaleFileOf(normName, "norm score file");
  if (!norm) return;
  const auto time = scaleFileOf(timeName, "time file");
  if (!time) return;
  ResultFault fault;
  const auto answers = readAnswerFile(bytes, *raw, fault);
  if (!answers) {
    fail(run, 1, fault.column, fault.message);
    return;
  }

  // The four files of a run repeat the respondent's values: a file edited apart from the
  // others shows here.
  for (const auto& [name, file] : {std::pair{normName, &*norm}, std::pair{timeName, &*time}}) {
    if (file->code != raw->code || file->genderText != raw->genderText ||
        file->ageText != raw->ageText || !(file->closing == raw->closing)) {
      warn(name, 0, 0, "the code, gender, age or closing values are not those of " + rawName);
    }
  }
  if (!(answers->closing == raw->closing)) {
    warn(run, 0, 0, "the biologist, speed class or total time is not that of " + rawName);
  }

  StudyRun result;
  result.folder = folder_;
  result.run = run;
  result.hasJournal = journal != nullptr;
  int items = 0;
  if (journal != nullptr && itemCountOf(*journal)) {
    items = *itemCountOf(*journal);
  } else if (configuredItems()) {
    items = *configuredItems();
  }
  items = std::clamp(items, 0, maxItems);
  if (journal != nullptr || configuredItems()) result.items = items;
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
        journal != nullptr ? journal->summary.gender : run.substr(at + answerFileExtension.size());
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
  if (journal != nullptr) {
    result.name = journalName(*journal);
    result.date = journal->summary.date;
    result.started = journal->text.entries.front().time;
    result.ended = journal->text.entries.back().time;
  } else {
    if (items < fullNameSlot) result.name = utf8Of(answers->name);
    if (items < dateSlot) result.date = utf8Of(answers->date);
    if (answers->extraValues > 0) {
      warn(run, 1, answers->columns[fullNameSlot],
           std::string("the name, the date or the code holds \", \" and there is no journal: ") +
               (answers->splitAmbiguous ? "the texts cannot be told apart for sure; "
                                        : "the texts were split at the gender and age; ") +
               "check name \"" + result.name + "\" and date \"" + result.date + "\"");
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

  const std::vector<JournalItem> journalItems =
      journal != nullptr ? journalItemsOf(journal->text) : std::vector<JournalItem>{};
  bool timesKnown = false;
  const auto replayed =
      result.items ? replayedItems(items, files_, journalItems, journal, *answers, timesKnown)
                   : std::nullopt;
  std::optional<RecomputedScores> recomputed;
  if (replayed) {
    const NormsTable* block = nullptr;
    if (files_.norms && (result.gender == 1 || result.gender == 2) && result.ageGroup) {
      block =
          &(*files_.norms)[static_cast<std::size_t>(normsBlockOf(result.gender, *result.ageGroup))];
    }
    recomputed = recomputeScores(*replayed, block);
  }

  for (int item = 1; item <= items; ++item) {
    ItemRecordOfRun record;
    record.item = item;
    const JournalItem* fromJournal = item <= static_cast<int>(journalItems.size())
                                         ? &journalItems[static_cast<std::size_t>(item - 1)]
                                         : nullptr;
    if (files_.items) {
      record.scale = parseInteger((*files_.items)[item].lines[itemScaleLine]).value;
      record.key = parseInteger((*files_.items)[item].lines[itemKeyLine]).value;
    } else if (fromJournal != nullptr) {
      record.scale = fromJournal->scale;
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
    bool mismatch = false;
    const auto compare = [&](const std::string& name, const ScaleFile& file, int scale,
                             int expected, std::string_view what) {
      if (file.values[scale] == expected) return;
      mismatch = true;
      warn(name, 1, file.columns[scale],
           "scale " + std::string(scaleLabel(scale)) + ": the file holds " +
               std::to_string(file.values[scale]) + ", the " + std::string(what) + " give " +
               std::to_string(expected));
    };
    const std::string_view source =
        timesKnown ? "journal's answers and the items" : "marks and the items";
    for (int scale = 1; scale <= maxScale; ++scale) {
      compare(rawName, *raw, scale, recomputed->rawScores[scale], source);
      if (recomputed->normScores) {
        compare(normName, *norm, scale, (*recomputed->normScores)[scale],
                "raw scores and the norms file");
      }
      if (timesKnown)
        compare(timeName, *time, scale, recomputed->scaleSeconds[scale], "journal's item times");
    }
    if (timesKnown) {
      for (int slot = 1; slot < fullNameSlot && slot <= items; ++slot) {
        if (answers->slots[slot] == recomputed->marks[slot]) continue;
        mismatch = true;
        warn(run, 1, answers->columns[slot],
             "item " + std::to_string(slot) + ": the mark is " + answers->slots[slot] +
                 ", the journal's answer gives " + recomputed->marks[slot]);
      }
      if (answers->closing.totalSeconds != recomputed->totalSeconds ||
          answers->closing.speedClass != recomputed->speedClass) {
        mismatch = true;
        warn(run, 1, 0, "the total time or speed class is not what the journal's item times give");
      }
    }
    result.recomputedMismatch = mismatch;
  }

  if (journal != nullptr) {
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
    result.resumed = journal->summary.resumes > 0;
    if (configuredItems()) result.itemsMismatch = *configuredItems() != items;
  }
  study_.runs.push_back(std::move(result));
}

// The entries of a folder that are files, by name, sorted.
std::vector<std::string> fileNamesIn(const std::filesystem::path& folder, std::error_code& error) {
  std::vector<std::string> names;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code typeError;
    if (it->is_regular_file(typeError)) names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Where a mark stands in a name ("AbcFgh" + mark + gender), or npos.
std::size_t markIn(const std::string& name, std::string_view mark) {
  const std::size_t at = name.rfind(mark);
  return at == 0 ? std::string::npos : at;
}

}  // namespace

Study readStudy(const std::vector<std::filesystem::path>& folders, StudyProgress progress) {
  Study study;
  struct Listed {
    std::string folder;
    std::vector<std::string> names;
  };
  std::vector<Listed> listed;
  std::size_t total = 0;
  for (const std::filesystem::path& folder : folders) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::canonical(folder, error);
    if (error) {
      study.issues.push_back({folder.string(), 0, 0, true, "the folder cannot be found"});
      ++study.unreadableRuns;
      continue;
    }
    // A folder named twice (or by two paths) is read once.
    const bool seen = std::any_of(listed.begin(), listed.end(), [&](const Listed& earlier) {
      return earlier.folder == absolute.string();
    });
    if (seen) continue;
    Listed entry{absolute.string(), fileNamesIn(absolute, error)};
    if (error) {
      study.issues.push_back({absolute.string(), 0, 0, true, "the folder cannot be read"});
      ++study.unreadableRuns;
      continue;
    }
    total += entry.names.size();
    listed.push_back(std::move(entry));
  }

  std::size_t done = 0;
  for (const Listed& entry : listed) {
    const WorkingFolder working(entry.folder);
    if (!working.entered) {
      study.issues.push_back({entry.folder, 0, 0, true, "the folder cannot be entered"});
      ++study.unreadableRuns;
      continue;
    }
    FolderReader reader(study, entry.folder);
    reader.readQuestionnaire();
    const std::set<std::string> names(entry.names.begin(), entry.names.end());
    for (const std::string& name : entry.names) {
      if (const std::size_t at = markIn(name, answerFileExtension); at != std::string::npos) {
        reader.readRun(name, at, names.count(siblingName(name, at, journalFileExtension)) > 0);
      } else if (const std::size_t at = markIn(name, journalFileExtension);
                 at != std::string::npos) {
        const std::string run = name.substr(0, at) + std::string(answerFileExtension) +
                                name.substr(at + journalFileExtension.size());
        if (names.count(run) == 0) reader.readLoneJournal(name, at);
      }
      if (progress != nullptr) progress(++done, total);
    }
  }
  return study;
}
