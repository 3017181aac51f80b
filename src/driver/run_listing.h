// kvz --list: every run of the working folder, complete or not, with its standing.
//
//   kvz --list          aligned columns for people, in the user's language
//   kvz --list --tsv    the same rows tab-separated, under a header line, with the fixed
//                       English words of record/run_standing.h
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/journal_reading.h"
#include "record/run_standing.h"

// One run of the working folder as the listing and kvz --void see it.
struct FolderRun {
  std::string answerFile;   // the answer file's name as on disk (there or not)
  std::string journalFile;  // the journal's
  bool answerFilePresent = false;
  bool journalPresent = false;
  bool journalLocked = false;  // a running kvz holds it
  std::string name;            // the respondent's name, UTF-8; "" where nothing tells
  std::optional<long long> itemsAnswered, items;
  std::string started;  // the journal's start line time, "" without one
  RunStanding standing = RunStanding::complete;
  JournalSummary summary;  // of the journal; empty without one
};

// The summary of the journal `name`, read a piece at a time (memory flat however long the
// journal is); `locked` tells whether a running kvz holds it. False when it cannot be read.
bool summarizeJournalFile(std::string_view name, JournalSummary& summary, bool& locked);

// Reads the run whose answerFile, journalFile and whether they are present are set: its
// standing, name and items.
void readFolderRun(FolderRun& run);

// The runs of the working folder, by the answer file's name: every answer file and every
// journal without one, by every name kvz gives (codes cut at 28 characters too).
std::vector<FolderRun> runsOfWorkingFolder();

// Writes the listing to the standard output stream and ends the process with status 0.
[[noreturn]] void listRuns(bool tabSeparated);
