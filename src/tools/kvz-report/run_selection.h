// The runs a report is asked for: answer files (a run each) and folders (every complete run in
// them), read with the study reader; the faults that concern them.
#pragma once

#include <string>
#include <vector>

#include "study/study.h"

struct RunRequest {
  std::string folder;  // absolute, links resolved
  std::string run;     // the answer file's name; "" for every complete run of the folder
  std::string given;   // as the command line gave it, for messages
};

// The requests of the command line's RUN arguments; "" on success, else what is wrong with
// an argument (a name that is neither a folder nor an answer file).
std::string requestsOf(const std::vector<std::string>& arguments,
                       std::vector<RunRequest>& requests);

struct SelectedRuns {
  std::vector<StudyRun> runs;        // each run once, in the order asked for
  std::vector<StudyIssue> issues;    // the faults of the files of those runs and their folders
  std::vector<std::string> refused;  // messages on answer files asked for that give no run
  bool someLeftOut = false;          // a run asked for could not be read
};

SelectedRuns selectRuns(const std::vector<RunRequest>& requests);
