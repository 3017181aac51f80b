// What the reading of one study folder shares: the folder, its questionnaire files, the study
// that collects its runs and faults, and a run's journal as read (a run's other names are
// record/result_file_name's).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "record/journal_reading.h"
#include "study/journal_items.h"
#include "study/questionnaire_files.h"
#include "study/study_runs.h"

// A run's journal, folded as it was read line by line: what the run needs of it, held in memory
// that does not grow with the journal's length.
struct RunJournal {
  JournalSummary summary;              // with the bad line, if any
  std::vector<JournalItem> items;      // JournalItemsReading::items
  std::vector<KeyLineOfRun> keyLines;  // every key line, when the study asks for them
  bool locked = false;                 // the run is still going
};

// The bytes of a run's files as read, in buffers kept from run to run; a file that is not
// there or cannot be read is marked so.
struct RunBytes {
  std::string answer, raw, norm, time, journal;
  bool rawRead = false, normRead = false, timeRead = false, journalRead = false;
};

class StudyFolder {
 public:
  StudyFolder(Study& study, std::string folder) : study_(&study), folder_(std::move(folder)) {}

  Study& study() { return *study_; }
  // The runs and faults read from now on go into `study`.
  void collectInto(Study& study) { study_ = &study; }
  const StudyReading& reading() const { return reading_; }
  void setReading(const StudyReading& reading) { reading_ = reading; }
  const std::string& folder() const { return folder_; }
  QuestionnaireFiles& files() { return files_; }
  const QuestionnaireFiles& files() const { return files_; }
  // The item count of the folder's kvz.cfg, if it is there.
  std::optional<int> configuredItems() const;

  // The path of the folder's file `name`: the folder is never made the working folder.
  std::string pathOf(const std::string& name) const;

  // A fault of the file `name` of the folder; an error leaves a run out.
  // `withoutPlaces`: the message for a pseudonymous export, where `message` names another
  // place or what the respondent typed (StudyIssue::withoutPlaces).
  void warn(const std::string& name, int line, int column, std::string message,
            std::string withoutPlaces = {});
  void fail(const std::string& name, int line, int column, std::string message);
  // A warning about a file that cannot be read (StudyIssue::unreadable).
  void warnUnreadable(const std::string& name, int line, int column, std::string message);

 private:
  Study* study_;  // where the runs and faults go
  std::string folder_;
  QuestionnaireFiles files_;
  StudyReading reading_;
};

struct WholeFileFault;
// A run's file `name` of the role `role` (English, marked translatable: "raw score file") read
// whole into `bytes`; when it is missing or cannot be read, an error that leaves the run out, named
// where the reading stopped. A file that is no regular file, or larger than a result file can be,
// is refused before a byte is read; one reached through a symbolic link that leads out of the
// folder is read with a warning (it may be another folder's run).
bool readRunFile(StudyFolder& folder, const std::string& name, std::string_view role,
                 std::string& bytes);
// The error of a run's file that could not be read: `bytes` holds what was read before the
// fault.
void failUnreadable(StudyFolder& folder, const std::string& name, std::string_view role,
                    const std::string& bytes, const WholeFileFault& fault);

// The item count of the journal's start line.
std::optional<int> itemCountOf(const RunJournal& journal);
// The respondent's name as the answer file holds it: surname and first name, 30 characters.
std::string respondentNameOf(const RunJournal& journal);
