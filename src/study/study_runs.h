// The values of a study's runs as its readers hand them over: complete runs, unfinished runs
// and the faults found on the way, in batches to a sink when the study is large. readStudy
// (study.h) makes them; the tools turn them into tables, reports or statistics files.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "record/journal_reading.h"
#include "record/run_record.h"
#include "record/run_standing.h"

// A fault found in a file: line and column 1-based, 0 for the file as a whole.
struct StudyIssue {
  std::string file;  // absolute path
  int line = 0;
  int column = 0;
  bool error = false;  // an error leaves the run out; a warning keeps it
  std::string message;
  // A file that is there but cannot be read: even as a warning (a questionnaire file, without
  // which the runs are read), the tools end with the status of a study not read whole.
  bool unreadable = false;
  // The folder whose reading found it (absolute), where that is not the file's own folder: a
  // questionnaire file that kvz.cfg names by an absolute path.
  std::string folder;
  // The message in words that name no place beyond the issue's folder and file, for a
  // pseudonymous export or report; "" when `message` names none.
  std::string withoutPlaces;
};

// What the journal says about one item.
struct ItemRecordOfRun {
  int item = 0;
  std::optional<int> scale, key;          // from the item file, else the journal's shown line; the
                                          // scale as the slot it was scored on (0 outside 0 to 28)
  std::string mark;                       // as the answer file holds it (or as kvz books it)
  std::optional<int> answer;              // the accepted key, 1 to 3 (journal)
  std::optional<int> seconds;             // the item time in whole seconds (journal)
  std::optional<long long> milliseconds;  // since the item was shown (journal)
  std::vector<std::string> refusedKeys;   // the codes of the refused keys, an extended key "0+NN"
};

// Below this many milliseconds after its item was shown an answer counts as too fast to have
// been read.
inline constexpr long long fastAnswerMilliseconds = 300;

// A key line of a run's journal.
struct KeyLineOfRun {
  std::size_t line = 0;  // its number in the journal, from 1
  std::string time;      // as written
  std::int64_t milliseconds = 0;
  JournalKey key;
};

// One complete run.
struct StudyRun {
  std::string folder;                                            // absolute, links resolved
  std::string run;                                               // the answer file's name
  std::string code, name, genderText, ageText, biologist, date;  // UTF-8
  int gender = 0;                                                // 1 man, 2 woman
  std::optional<int> age, ageGroup;
  std::optional<int> speedClass, totalSeconds;
  std::string started, ended;  // ISO 8601 (journal)
  std::optional<int> items;    // the item count (journal, else the folder's kvz.cfg)
  std::string version;         // kvz's version (journal's start line), "" without a journal
  // The questionnaire files the run was given (journal's start line, else the folder's
  // kvz.cfg), UTF-8; "" where neither tells.
  std::string itemFile, instructionFile, normsFile;
  // The SHA-256 of the item file the run was given: its journal's file line, else the
  // folder's item file; "" where neither tells (an item file read from standard input).
  std::string itemFileDigest;
  // The lowest and highest norm score of the run's block in the folder's norms file, where
  // the file and the run's gender and age group are known.
  std::optional<int> normsLowest, normsHighest;
  std::array<std::optional<int>, maxScale + 1> rawScores, normScores, scaleSeconds;
  std::array<std::string, fullNameSlot> marks;  // slots 1-205 of the answer file
  std::vector<ItemRecordOfRun> itemRecords;     // items 1 to the item count
  bool hasJournal = false;
  // The run has a journal with a line that cannot be read: it is read from its result files,
  // and what only the journal tells is empty.
  bool journalDamaged = false;

  // Data quality; nothing where it cannot be told.
  std::optional<int> fastItems, longestSameKey, refusedKeysTotal;
  std::optional<bool> itemsMismatch, recomputedMismatch, resumed;
  int respondentSlotsOverwritten = 0;

  // The run's own identity: the run id of its journal's start line (32 hex digits; "" without
  // a journal, with one of format 1 or one that cannot be read whole), and the SHA-256 of its
  // answer-file name and four result files (filesDigestOf), which a copy of the run keeps
  // with or without its journal.
  std::string runId, filesDigest;
  // Only when StudyReading asks for them.
  std::string contentDigest;           // SHA-256 of the run's four result files and journal
  std::vector<KeyLineOfRun> keyLines;  // every key line of the journal, in order
  std::string fileFacts;               // the facts of the same files, as they were read
};

// What a run is known by wherever it is found: its run id, else its files' digest.
inline const std::string& identityOf(const StudyRun& run) {
  return run.runId.empty() ? run.filesDigest : run.runId;
}

// A run that has not ended with its result files: a placeholder, or a journal without a
// complete run.
struct UnfinishedRun {
  std::string folder, run, name;
  std::optional<int> itemsAnswered, items;
  std::string lastEvent;  // the time of the journal's last line
  // How it stands (record/run_standing.h): broken-off, failed CODE, crashed, running, void,
  // placeholder, unreadable.
  RunStanding standing = RunStanding::crashed;
  std::string ended;       // the standing's word, with the failure's code ("failed 2")
  std::string voidReason;  // void: the reason kvz --void was given
  // Why kvz --resume would not take the run up, from its journal ("registration incomplete"),
  // "" when it would (or without a journal).
  std::string resumeRefused;
};

struct Study {
  std::vector<StudyRun> runs;
  std::vector<UnfinishedRun> unfinished;
  std::vector<StudyIssue> issues;
  int unreadableRuns = 0;  // runs left out for an error
  int knownRuns = 0;       // runs not read: StudyReading::known knew their files
};

// Called after each file with the number of files done, for a progress line.
using StudyProgress = std::function<void(std::size_t done, std::size_t total)>;

// Takes the runs read so far (complete and unfinished) with their faults; what it is handed
// is cleared afterwards, so that a study of any size is held a batch at a time.
using StudySink = std::function<void(Study& batch)>;
inline constexpr std::size_t studyBatchRuns = 256;

// What a reader wants beyond the runs' values.
struct StudyReading {
  // StudyRun::contentDigest: the SHA-256 of each of the run's files (the answer, raw score,
  // norm score and time files, then the journal) after its extension, a NUL, its length in
  // decimal (or "none" when there is no such file) and a NUL, so that moving bytes from one
  // file to another changes it too.
  bool contentDigests = false;
  bool keyLines = false;  // StudyRun::keyLines
  // StudyRun::fileFacts: the facts (tools/common/file_facts.h) of the same five files, in the
  // same order, separated by ';' ("" while a file has just changed). With `known`, each answer file
  // is first asked about by its folder, name and the facts: a run it knows is not read, only
  // counted (Study::knownRuns). It is asked from several threads at once.
  bool fileFacts = false;
  std::function<bool(const std::string& folder, const std::string& run, const std::string& facts)>
      known;
};
