// The runs a report is asked for: answer files or journals (a run each) and folders (every
// complete run in them), read with the study reader; the faults that concern them. A run asked
// for alone is read alone: its folder's other runs are not opened.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "study/run_folders.h"
#include "study/study.h"

struct RunRequest {
  std::string folder;  // absolute, links resolved
  std::string run;     // the answer file's name; "" for every complete run of the folder
  std::string given;   // as the command line gave it, for messages
};

// What is wrong with the command line's RUN arguments, if anything.
struct RequestFault {
  std::string message;  // "" when nothing is
  // A folder that holds no run, nor (with `recursive`) any folder beneath it: the study not
  // read, rather than bad usage.
  bool noRuns = false;
};

// The requests of the command line's RUN arguments: an answer file, a folder that holds
// kvz.cfg or a run's file, or with `recursive` every such folder at or beneath a folder.
// Its messages name the paths of the command line by `naming`, if given.
RequestFault requestsOf(const std::vector<std::string>& arguments, bool recursive,
                        std::vector<RunRequest>& requests, const PathNaming& naming = {});

struct SelectedRuns {
  std::vector<StudyRun> runs;        // each run once, in the order asked for
  std::vector<StudyIssue> issues;    // the faults of the files of those runs and their folders
  std::vector<std::string> refused;  // messages on answer files asked for that give no run
  std::vector<RunRequest> refusedRequests;  // the request of each message, in their order
  bool someLeftOut = false;                 // a run asked for could not be read
};

SelectedRuns selectRuns(const std::vector<RunRequest>& requests);

// The same for a page of many runs: each run asked for goes to `each` as the study is read
// (in the order of its folders), none is kept in the runs returned; each unfinished or void
// run of the folders, and of the answer files, asked for to `eachUnfinished`.
SelectedRuns selectRunsInTurn(const std::vector<RunRequest>& requests,
                              const std::function<void(StudyRun&)>& each,
                              const std::function<void(UnfinishedRun&)>& eachUnfinished = nullptr);
