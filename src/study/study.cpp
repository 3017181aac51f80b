#include "study/study.h"
#include "platform/messages.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "record/journal_layout.h"
#include "record/journal_reading.h"
#include "record/result_file_name.h"
#include "record/resume_rule.h"
#include "record/run_standing.h"
#include "study/complete_run.h"
#include "study/questionnaire_files.h"
#include "study/result_line.h"
#include "study/study_folder.h"
#include "tools/common/file_facts.h"
#include "tools/common/journal_lines.h"
#include "tools/common/processors.h"
#include "tools/common/whole_file.h"

namespace {

// A folder given that cannot be found or read (`why`, in English): an issue in the user's
// language, counted as an unreadable run.
void addFolderIssue(Study& study, const std::string& folder, std::string_view why) {
  study.issues.push_back({folder, 0, 0, true, std::string(translated(why)), false, {}, {}});
  ++study.unreadableRuns;
}

class FolderReader {
 public:
  FolderReader(Study& study, std::string folder, const StudyReading& reading)
      : folder_(study, std::move(folder)) {
    folder_.setReading(reading);
  }
  // Another reader of the same folder, its questionnaire files read.
  FolderReader(const FolderReader& other) : folder_(other.folder_) {}

  // The runs and faults read from now on go into `study`.
  void collectInto(Study& study) { folder_.collectInto(study); }

  void readQuestionnaire() {
    folder_.files() = readQuestionnaireFiles(folder_.folder());
    for (UnusableFile& file : folder_.files().unusable) {
      if (file.unreadable) {
        folder_.warnUnreadable(file.name, file.line, file.column, std::move(file.message));
      } else {
        folder_.warn(file.name, file.line, file.column, std::move(file.message));
      }
    }
  }

  // One answer file (or placeholder) and the journal beside it.
  void readRun(const std::string& run, std::size_t at, bool journalPresent) {
    const std::string journalName = siblingName(run, at, journalFileExtension);
    std::string facts;
    if (folder_.reading().fileFacts) {
      // Before a byte is read: a file changed while it is read has other facts next time.
      // Facts of a file changed just now are not kept: a change within the same tick of the
      // clock would not change them.
      FileFacts file = fileFactsOf(folder_.pathOf(run));
      facts = std::move(file.text);
      bool settled = file.settled;
      for (const std::string_view extension : {rawScoreFileExtension, normScoreFileExtension,
                                               timeFileExtension, journalFileExtension}) {
        file = fileFactsOf(folder_.pathOf(siblingName(run, at, extension)));
        facts += ';' + file.text;
        settled = settled && file.settled;
      }
      if (!settled) facts.clear();
      const StudyReading& reading = folder_.reading();
      if (settled && reading.known && reading.known(folder_.folder(), run, facts)) {
        ++folder_.study().knownRuns;
        return;
      }
    }
    std::vector<StudyRun>& runs = folder_.study().runs;
    const std::size_t before = runs.size();
    readRunFiles(run, at, journalPresent, journalName);
    if (runs.size() > before) runs.back().fileFacts = std::move(facts);
  }

  void readRunFiles(const std::string& run, std::size_t at, bool journalPresent,
                    const std::string& journalName) {
    std::optional<RunJournal> journal;
    bytes_.journalRead = false;
    if (journalPresent) {
      bool unreadable = false;
      journal = loadJournal(journalName, unreadable, false);
      if (unreadable) return;
    }
    if (!readRunFile(folder_, run, translatable("answer file"), bytes_.answer)) return;
    if (journal && journal->summary.badLine != 0) {
      // The result files are the truth for a complete run: with all four of them there, a
      // damaged journal costs only what the journal alone tells.
      if (!journal->summary.voided && !isPlaceholder(bytes_.answer) && !bytes_.answer.empty() &&
          otherResultFilesPresent(run, at)) {
        folder_.warn(journalName, journal->summary.badLine, 1,
                     translated("no journal line: the run is read from its result files, "
                                "without its journal"));
        std::vector<StudyRun>& runs = folder_.study().runs;
        const std::size_t before = runs.size();
        readCompleteRun(folder_, run, at, bytes_, nullptr, true);
        // A start line read before the damage still gives the run its own identity, so that a
        // database that holds the run already knows it again.
        if (runs.size() > before && journal->summary.started) {
          runs.back().runId = journal->summary.start.runId;
        }
        return;
      }
      warnBadLine(journalName, *journal);
    }
    if (!journal && bytes_.answer.empty()) {
      addUnfinished(run, nullptr);  // a registration that never got its journal
      return;
    }
    if (journal && journal->summary.voided) {
      addUnfinished(run, &*journal);  // set aside: out of the complete runs
      return;
    }
    // A journal that holds only void and unvoid lines: the run is read without it.
    if (journal && !journal->summary.started) journal.reset();
    if (journal && !journalSaysComplete(journal->summary)) {
      addUnfinished(run, &*journal);
    } else if (isPlaceholder(bytes_.answer)) {
      if (journal) {
        folder_.fail(run, 0, 0,
                     filled(translated("the journal {1} says the run is complete, but the answer "
                                       "file holds the placeholder"),
                            {journalName}));
      } else {
        folder_.warn(run, 0, 0,
                     translated("a placeholder: the run never wrote its answers (see "
                                "unfinished.csv)"));
        addUnfinished(run, nullptr);
      }
    } else {
      readCompleteRun(folder_, run, at, bytes_, journal ? &*journal : nullptr);
    }
  }

  // A journal whose answer file is not there.
  void readLoneJournal(const std::string& journalName, std::size_t at) {
    bool unreadable = false;
    const std::optional<RunJournal> journal = loadJournal(journalName, unreadable, true);
    if (!journal) return;
    const std::string run = siblingName(journalName, at, answerFileExtension);
    if (!journal->summary.started && !journal->summary.voided) return;
    bytes_.answer.clear();  // no answer file: nothing of another run's
    if (journalSaysComplete(journal->summary) && !journal->summary.voided) {
      folder_.fail(
          journalName, 0, 0,
          filled(translated("the run is complete, but its answer file {1} is missing"), {run}));
    } else {
      addUnfinished(run, &*journal);
    }
  }

 private:
  // The raw-score, norm-score and time files of the run whose answer file is `run`.
  bool otherResultFilesPresent(const std::string& run, std::size_t at) const {
    for (const std::string_view extension :
         {rawScoreFileExtension, normScoreFileExtension, timeFileExtension}) {
      std::error_code error;
      if (!std::filesystem::is_regular_file(folder_.pathOf(siblingName(run, at, extension)),
                                            error)) {
        return false;
      }
    }
    return true;
  }

  void warnBadLine(const std::string& name, const RunJournal& journal) {
    folder_.warn(name, journal.summary.badLine, 1,
                 translated("no journal line: the journal is read up to it"));
  }

  // The journal, read line by line (its bytes kept in bytes_.journal only for a digest of
  // the run's content). One that is there but cannot be read, or is larger than any run
  // writes, leaves its run out (`unreadable`): what the run did is not known.
  std::optional<RunJournal> loadJournal(const std::string& name, bool& unreadable,
                                        bool warnOfBadLine) {
    RunJournal journal;
    JournalReadFault fault;
    bytes_.journal.clear();
    JournalItemsReading items;
    const bool keyLines = folder_.reading().keyLines;
    JournalPieces pieces;
    pieces.take = [&](const JournalRecord& record) {
      addToJournalSummary(journal.summary, record);
      addToJournalItems(items, record);
      if (const auto* key = std::get_if<JournalKey>(&record.event); key != nullptr && keyLines) {
        journal.keyLines.push_back({static_cast<std::size_t>(journal.summary.lines), record.time,
                                    record.milliseconds, *key});
      }
    };
    bytes_.journalRead =
        readJournalLines(folder_.pathOf(name), pieces, journal.locked, fault,
                         folder_.reading().contentDigests ? &bytes_.journal : nullptr);
    endJournalSummary(journal.summary, pieces);
    journal.items = std::move(items.items);
    if (!bytes_.journalRead) {
      unreadable = true;
      const std::string_view role = translatable("journal");
      if (fault.tooLarge) {
        folder_.fail(name, 0, 0,
                     filled(translated("the run's journal is larger than {1} MiB, more than a "
                                       "run writes: it is damaged; the run is left out"),
                            {std::to_string(journalSizeLimit >> 20)}));
        folder_.study().issues.back().unreadable = true;
      } else if (fault.file.opened && fault.file.error != EISDIR) {
        folder_.fail(name, fault.line, fault.column,
                     filled(translated("the run's {1} {2}; the run is left out"),
                            {std::string(translated(role)), wholeFileFaultText(fault.file)}));
        folder_.study().issues.back().unreadable = true;
      } else {
        failUnreadable(folder_, name, role, std::string(), fault.file);
      }
      return std::nullopt;
    }
    if (journal.summary.badLine != 0 && warnOfBadLine) warnBadLine(name, journal);
    // A journal that kvz --void made for a run without one holds only its void lines.
    if (!journal.summary.started && journal.summary.voidLines > 0 &&
        journal.summary.voidLines == journal.summary.lines) {
      return journal;
    }
    if (!journal.summary.started) {
      folder_.warn(name, 1, 1,
                   translated("the journal does not begin with a start line; the run is read "
                              "without it"));
      return std::nullopt;
    }
    return journal;
  }

  void addUnfinished(const std::string& run, const RunJournal* journal) {
    UnfinishedRun unfinished;
    unfinished.folder = folder_.folder();
    unfinished.run = run;
    if (journal != nullptr && journal->summary.started) {
      unfinished.name = respondentNameOf(*journal);
      unfinished.itemsAnswered = journal->summary.answeredItems;
      unfinished.items = itemCountOf(*journal);
      unfinished.lastEvent = journal->summary.lastTime;
    } else {
      unfinished.items = folder_.configuredItems();
      if (journal != nullptr) unfinished.lastEvent = journal->summary.voidTime;
    }
    const bool placeholder = isPlaceholder(bytes_.answer);
    const bool empty = bytes_.answer.empty();
    unfinished.standing = journal != nullptr
                              ? runStandingOf(&journal->summary, journal->locked, placeholder)
                              : runStandingOf(nullptr, false, !empty, empty);
    unfinished.ended =
        runStandingText(unfinished.standing, journal != nullptr ? &journal->summary : nullptr);
    if (journal != nullptr) {
      unfinished.resumeRefused = std::string(resumeRefusalWords(resumeRefusalOf(journal->summary)));
      if (unfinished.standing == RunStanding::voided) {
        unfinished.voidReason = journal->summary.voidReason;
      }
    }
    if (unfinished.standing == RunStanding::registrationIncomplete &&
        unfinished.resumeRefused.empty()) {
      unfinished.resumeRefused =
          std::string(resumeRefusalWords(ResumeRefusal::registrationIncomplete));
    }
    folder_.study().unfinished.push_back(std::move(unfinished));
  }

  StudyFolder folder_;
  RunBytes bytes_;  // the files of the run being read
};

// The entries of a folder that are there (a link to nothing is not), by name, sorted: files,
// and folders, FIFOs and devices too, so that one where a run's file should be is named as a
// fault of that run.
std::vector<std::string> fileNamesIn(const std::filesystem::path& folder, std::error_code& error) {
  std::vector<std::string> names;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code typeError;
    if (it->exists(typeError)) {
      names.push_back(it->path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

namespace {

// Hands the batch to the sink and clears it, keeping the count of unreadable runs.
void handOver(Study& study, const StudySink& sink) {
  if (!sink) return;
  const int unreadable = study.unreadableRuns;
  sink(study);
  study = Study{};
  study.unreadableRuns = unreadable;
}

// Threads that read the runs of one folder beside each other: the other processors, up to four.
unsigned nameReaders() {
  const unsigned processors = processorsAvailable();
  return std::clamp(processors > 1 ? processors - 1 : 1u, 1u, 4u);
}

// The folder's files in chunks of this many names, each chunk read by one thread.
constexpr std::size_t namesPerChunk = 32;

// Reads the `count` names of a folder, `readName` giving each one's outcome, and hands the
// outcomes to `join` in the order of the names: on several threads, each with a reader of its
// own (copies of `reader`: the folder and its questionnaire files), at most a few chunks
// ahead of the one being joined. `join` runs on the calling thread; when it throws, the
// threads are stopped before the exception goes on.
template <typename ReadName, typename Join>
void readNamesBeside(std::size_t count, FolderReader& reader, const ReadName& readName,
                     const Join& join) {
  const unsigned threads = nameReaders();
  if (threads == 1 || count <= namesPerChunk) {
    for (std::size_t index = 0; index < count; ++index) {
      Study outcome;
      readName(reader, index, outcome);
      join(outcome);
    }
    return;
  }
  const std::size_t chunks = (count + namesPerChunk - 1) / namesPerChunk;
  const std::size_t window = 2 * static_cast<std::size_t>(threads);
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t nextChunk = 0;     // the next chunk a thread takes
    std::size_t joinedChunks = 0;  // chunks joined so far
    bool stopped = false;
    std::exception_ptr fault;  // what ended a thread's reading, if anything did
    std::map<std::size_t, std::vector<Study>> read;  // chunks read, not yet joined
  } shared;
  const auto work = [&](FolderReader own) {
    for (;;) {
      std::size_t chunk = 0;
      {
        std::unique_lock<std::mutex> lock(shared.mutex);
        shared.changed.wait(lock, [&] {
          return shared.stopped || shared.nextChunk >= chunks ||
                 shared.nextChunk < shared.joinedChunks + window;
        });
        if (shared.stopped || shared.nextChunk >= chunks) return;
        chunk = shared.nextChunk++;
      }
      const std::size_t first = chunk * namesPerChunk;
      std::vector<Study> outcomes(std::min(namesPerChunk, count - first));
      try {
        for (std::size_t i = 0; i < outcomes.size(); ++i) readName(own, first + i, outcomes[i]);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(shared.mutex);
        shared.fault = std::current_exception();
        shared.changed.notify_all();
        return;
      }
      const std::lock_guard<std::mutex> lock(shared.mutex);
      shared.read.emplace(chunk, std::move(outcomes));
      shared.changed.notify_all();
    }
  };
  std::vector<std::thread> running;
  const auto stopAll = [&] {
    {
      const std::lock_guard<std::mutex> lock(shared.mutex);
      shared.stopped = true;
      shared.changed.notify_all();
    }
    for (std::thread& thread : running) thread.join();
  };
  for (unsigned i = 0; i < threads; ++i) running.emplace_back(work, FolderReader(reader));
  try {
    for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
      std::vector<Study> outcomes;
      {
        std::unique_lock<std::mutex> lock(shared.mutex);
        shared.changed.wait(lock, [&] { return shared.fault || shared.read.count(chunk) > 0; });
        if (shared.fault) std::rethrow_exception(shared.fault);
        outcomes = std::move(shared.read.at(chunk));
        shared.read.erase(chunk);
      }
      for (Study& outcome : outcomes) join(outcome);
      const std::lock_guard<std::mutex> lock(shared.mutex);
      shared.joinedChunks = chunk + 1;
      shared.changed.notify_all();
    }
  } catch (...) {
    stopAll();
    throw;
  }
  stopAll();
}

}  // namespace

Study readStudy(const std::vector<std::filesystem::path>& folders, StudyProgress progress,
                const StudySink& sink, const StudyReading& reading) {
  Study study;
  // The folders are listed here for the count of their names (the progress's total), and
  // again as each is read, so that only one folder's names are held at a time.
  struct Listed {
    std::string folder;
    std::vector<std::string> names;
  };
  std::vector<std::string> listed;
  std::size_t total = 0;
  for (const std::filesystem::path& folder : folders) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::canonical(folder, error);
    if (error) {
      addFolderIssue(study, folder.string(), translatable("the folder cannot be found"));
      continue;
    }
    // A folder named twice (or by two paths) is read once.
    const bool seen = std::find(listed.begin(), listed.end(), absolute.string()) != listed.end();
    if (seen) continue;
    const std::size_t count = fileNamesIn(absolute, error).size();
    if (error) {
      addFolderIssue(study, absolute.string(), translatable("the folder cannot be read"));
      continue;
    }
    total += count;
    listed.push_back(absolute.string());
  }

  std::size_t done = 0;
  for (const std::string& folder : listed) {
    std::error_code error;
    const Listed entry{folder, fileNamesIn(folder, error)};
    if (error) {
      addFolderIssue(study, folder, translatable("the folder cannot be read"));
      continue;
    }
    FolderReader reader(study, entry.folder, reading);
    reader.readQuestionnaire();
    const std::set<std::string> names(entry.names.begin(), entry.names.end());
    // What the folder's file `index` is and what reading it gave, into `outcome`.
    const auto readName = [&](FolderReader& reader, std::size_t index, Study& outcome) {
      const std::string& name = entry.names[index];
      reader.collectInto(outcome);
      if (const auto at = extensionAt(name, answerFileExtension)) {
        reader.readRun(name, *at, names.count(siblingName(name, *at, journalFileExtension)) > 0);
      } else if (const auto at = extensionAt(name, journalFileExtension)) {
        if (names.count(siblingName(name, *at, answerFileExtension)) == 0) {
          reader.readLoneJournal(name, *at);
        }
      }
    };
    // The outcomes join the study in the folder's order, a batch handed over whenever full.
    const auto join = [&](Study& outcome) {
      for (StudyRun& run : outcome.runs) study.runs.push_back(std::move(run));
      for (UnfinishedRun& run : outcome.unfinished) study.unfinished.push_back(std::move(run));
      for (StudyIssue& issue : outcome.issues) study.issues.push_back(std::move(issue));
      study.unreadableRuns += outcome.unreadableRuns;
      study.knownRuns += outcome.knownRuns;
      if (progress != nullptr) progress(++done, total);
      if (study.runs.size() + study.unfinished.size() >= studyBatchRuns) handOver(study, sink);
    };
    readNamesBeside(entry.names.size(), reader, readName, join);
  }
  handOver(study, sink);
  return study;
}

Study readRunsOf(const std::filesystem::path& folder, const std::vector<std::string>& answerFiles,
                 const StudyReading& reading) {
  Study study;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::canonical(folder, error);
  if (error) {
    addFolderIssue(study, folder.string(), translatable("the folder cannot be found"));
    return study;
  }
  FolderReader reader(study, absolute.string(), reading);
  reader.readQuestionnaire();
  // A name is there as the folder's listing has it: a link to nothing is not.
  const auto present = [&](const std::string& name) {
    std::error_code ignored;
    return std::filesystem::exists(absolute / name, ignored);
  };
  std::set<std::string> read;
  for (const std::string& run : answerFiles) {
    const std::optional<std::size_t> at = extensionAt(run, answerFileExtension);
    if (!at || !read.insert(run).second) continue;
    const std::string journal = siblingName(run, *at, journalFileExtension);
    const std::optional<std::size_t> journalAt = extensionAt(journal, journalFileExtension);
    if (!present(run) && journalAt && present(journal)) {
      reader.readLoneJournal(journal, *journalAt);
    } else {
      reader.readRun(run, *at, present(journal));
    }
  }
  return study;
}
