/*
 * Pairs the file names of the working folder into runs, works out each run's standing, name and
 * counts, and prints the result. Runs are keyed by the answer file's name, so an answer file and
 * its journal meet in one entry whichever is found first. Each entry is then filled in from its
 * journal, with the answer file as the fallback for the name, and the finished list goes to one of
 * two formatters. The standing is settled during that reading, so the formatters only word it. A
 * journal that cannot be read becomes the standing of its own run, and the listing goes on.
 */
#include "driver/run_listing.h"

#include <algorithm>
#include <array>
#include <map>

#include "platform/codepage.h"
#include "platform/journal_file.h"
#include "platform/messages.h"
#include "platform/run_end.h"
#include "platform/text_file.h"
#include "platform/working_folder.h"
#include "platform/write_all.h"
#include "record/journal_layout.h"
#include "record/result_file_name.h"
#include "record/result_layout.h"

namespace {

// The name the answer file holds (Kamenický) in UTF-8, or "" when it holds none.
std::string nameInAnswerFile(std::string_view bytes) {
  std::size_t at = 0;
  // Each pass steps over one value and its separator, so after the loop `at` is the first byte of
  // the name. Too few separators mean no name.
  for (int value = 0; value < AnswerFileValue::name; ++value) {
    at = bytes.find(resultSeparator, at);
    if (at == std::string_view::npos) return {};
    at += resultSeparator.size();
  }
  // The name counts only when a separator closes it: a file that breaks off within the name gives
  // "" and not a shortened name.
  const std::size_t end = bytes.find(resultSeparator, at);
  if (end == std::string_view::npos) return {};
  return std::string(std::string_view(kamenickyToUtf8(bytes.substr(at, end - at))));
}

// The raw-score, norm-score and time files beside the answer file `answerFile`.
bool otherResultFilesPresent(const std::string& answerFile) {
  const auto at = extensionAt(answerFile, answerFileExtension);
  if (!at) return false;
  for (const std::string_view extension :
       {rawScoreFileExtension, normScoreFileExtension, timeFileExtension}) {
    if (!canOpenFileAtName(siblingName(answerFile, *at, extension))) return false;
  }
  return true;
}

}  // namespace

bool summarizeJournalFile(std::string_view name, JournalSummary& summary, bool& locked) {
  // Reset first, so that nothing from an earlier use of `summary` is added to. After a false
  // return it may hold the records taken before the read failed.
  summary = JournalSummary{};
  JournalPieces pieces;
  pieces.take = [&](const JournalRecord& record) { addToJournalSummary(summary, record); };
  if (!readJournalFile(name, locked,
                       [&](std::string_view piece) { addJournalBytes(pieces, piece); }))
    return false;
  endJournalSummary(summary, pieces);
  return true;
}

// The answer file is read before the journal is looked at, because its state counts towards the
// standing with or without one.
void readFolderRun(FolderRun& run) {
  std::string answer;
  bool answerRead = false;
  if (run.answerFilePresent) answerRead = readWorkingFolderFile(run.answerFile, answer);
  // Whatever a failed read left behind is dropped. `answerRead` then tells this case from a file
  // that was read and is truly empty.
  if (!answerRead) answer.clear();
  const bool placeholder = run.answerFilePresent && isAnswerFilePlaceholder(answer);
  // An empty answer file: its registration never got as far as its journal.
  const bool empty = answerRead && answer.empty();
  if (!run.journalPresent) {
    // Without a journal there is no summary to pass, and the answer file alone decides the
    // standing.
    run.standing = runStandingOf(nullptr, false, placeholder, empty);
    if (!placeholder) run.name = nameInAnswerFile(answer);
    return;
  }
  if (!summarizeJournalFile(run.journalFile, run.summary, run.journalLocked)) {
    // The return leaves the name, the item counts and the start time unset; only the standing
    // tells about such a run.
    run.standing = RunStanding::unreadable;
    return;
  }
  run.standing = runStandingOf(&run.summary, run.journalLocked, placeholder);
  // The standing is raised only if the run is not void, the answer file was read and holds more
  // than a placeholder, and the three other result files can be opened. If one of these fails, it
  // stays unreadable.
  if (run.standing == RunStanding::unreadable && !run.summary.voided && answerRead &&
      !placeholder && !empty && otherResultFilesPresent(run.answerFile)) {
    run.standing = RunStanding::complete;  // its result files tell what the journal cannot
  }
  // Without a start record the journal offers no name or counts, so the name then comes from the
  // answer file and the counts stay unset.
  if (run.summary.started) {
    run.name = run.summary.surname;
    if (!run.summary.firstName.empty()) run.name.append(" ").append(run.summary.firstName);
    run.itemsAnswered = run.summary.answeredItems;
    run.items = run.summary.start.items;
    run.started = run.summary.startTime;
  } else if (!placeholder) {
    run.name = nameInAnswerFile(answer);
  }
}

namespace {

// "2026-01-05 10:00" of the journal's "2026-01-05T10:00:10.000+00:00": the run's own local
// time, to the minute.
std::string shownTime(std::string_view time) {
  // Sixteen characters reach to the end of the minutes. A shorter text, such as the empty one of a
  // run without a start time, is returned unchanged, which also keeps index 10 within the string.
  if (time.size() < 16) return std::string(time);
  std::string shown(time.substr(0, 16));
  shown[10] = ' ';
  return shown;
}

// 12 answered of 60 gives "12/60", and 12 with no known total gives "12". Without an answered
// count the cell is empty, even if the total is known.
std::string itemsText(const FolderRun& run) {
  if (!run.itemsAnswered) return {};
  std::string text = std::to_string(*run.itemsAnswered);
  if (run.items) text.append("/").append(std::to_string(*run.items));
  return text;
}

// The standing for people: the word in the user's language, with the failure's code or the
// reason the run was set aside.
std::string shownStanding(const FolderRun& run) {
  const std::string_view shown = translated(runStandingEntry(run.standing).shown);
  if (run.standing == RunStanding::failed && !run.summary.endingDetail.empty()) {
    return filled(translated("failed (code {1})"), {run.summary.endingDetail});
  }
  if (run.standing == RunStanding::voided && !run.summary.voidReason.empty()) {
    return filled(translated("void: {1}"), {run.summary.voidReason});
  }
  return std::string(shown);
}

// Every row has six tabs, like the header line, whatever the run lacks: an unset count leaves an
// empty field and does not shift the ones after it.
std::string tabSeparatedListing(const std::vector<FolderRun>& runs) {
  std::string list = "answer_file\tname\titems_answered\titems\tstarted\tstanding\treason\n";
  const auto field = [](std::string_view text) {
    // A tab or line end typed into a reply would split the row: they go as spaces.
    std::string cleaned(text);
    std::replace_if(
        cleaned.begin(), cleaned.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; },
        ' ');
    return cleaned;
  };
  for (const FolderRun& run : runs) {
    list.append(field(run.answerFile)).append("\t");
    list.append(field(run.name)).append("\t");
    if (run.itemsAnswered) list.append(std::to_string(*run.itemsAnswered));
    list.append("\t");
    if (run.items) list.append(std::to_string(*run.items));
    list.append("\t").append(run.started).append("\t");
    list.append(runStandingText(run.standing, &run.summary)).append("\t");
    if (run.standing == RunStanding::voided) list.append(field(run.summary.voidReason));
    list.append("\n");
  }
  return list;
}

std::string alignedListing(const std::vector<FolderRun>& runs) {
  constexpr std::size_t columns = 5;
  std::vector<std::array<std::string, columns>> rows;
  // The headings are a row like the others, so a long translated heading widens its column too.
  rows.push_back({std::string(translated("ANSWER FILE")), std::string(translated("NAME")),
                  std::string(translated("ITEMS")), std::string(translated("STARTED")),
                  std::string(translated("STANDING"))});
  for (const FolderRun& run : runs) {
    rows.push_back(
        {run.answerFile, run.name, itemsText(run), shownTime(run.started), shownStanding(run)});
  }
  std::array<std::size_t, columns> widths{};
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < columns; ++i) {
      // Widths count characters and not bytes: "á" is two bytes in UTF-8 but takes one column.
      widths[i] = std::max(widths[i], utf8CharacterCount(row[i]));
    }
  }
  std::string list;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < columns; ++i) {
      line.append(row[i]);
      // Pads to the widest cell plus two: a cell of 5 characters in a column of 8 gets 8 - 5 + 2 =
      // 5 spaces. The subtraction cannot go below zero, since the widths are the maximum over
      // these same rows.
      if (i + 1 < columns) line.append(widths[i] - utf8CharacterCount(row[i]) + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    list.append(line).append("\n");
  }
  return list;
}

}  // namespace

std::vector<FolderRun> runsOfWorkingFolder() {
  // The map also gives the listing its order, sorted by that name.
  std::map<std::string, FolderRun> runs;  // by the answer file's name
  for (const std::string& name : namesInWorkingFolder(".")) {
    if (const auto at = extensionAt(name, answerFileExtension)) {
      FolderRun& run = runs[name];
      run.answerFile = name;
      run.journalFile = siblingName(name, *at, journalFileExtension);
      run.answerFilePresent = true;
    } else if (const auto at = extensionAt(name, journalFileExtension)) {
      const std::string answerFile = siblingName(name, *at, answerFileExtension);
      // Finds the entry its answer file made, or makes one for a journal met first or alone.
      // `answerFilePresent` is left as it is.
      FolderRun& run = runs[answerFile];
      run.answerFile = answerFile;
      run.journalFile = name;
      run.journalPresent = true;
    }
  }
  std::vector<FolderRun> listed;
  // Reading starts only after all names are seen, because readFolderRun needs both presence flags
  // in their final state.
  for (auto& [answerFile, run] : runs) {
    readFolderRun(run);
    listed.push_back(std::move(run));
  }
  return listed;
}

void listRuns(bool tabSeparated) {
  const std::vector<FolderRun> runs = runsOfWorkingFolder();
  std::string list;
  if (tabSeparated) {
    // A folder without runs still gives the header line here; the sentence below is for the
    // aligned form only.
    list = tabSeparatedListing(runs);
  } else if (runs.empty()) {
    list = std::string(translated("kvz: no run in this folder")) + "\n";
  } else {
    list = alignedListing(runs);
  }
  writeAll(standardOutputDescriptor, "standard output", list, Where::current());
  endRun(RunEnd::completed());
}
