// A study: the runs of kvz in one or more folders, read back from their result files, their
// journals and the questionnaire files beside them, checked against each other and decoded to
// UTF-8. The tools that turn runs into tables, reports or statistics files start here.
//
//   const Study study = readStudy({"/data/lab1", "/data/lab2"});
//   for (const StudyRun& run : study.runs) { ... run.rawScores[1] is scale A's raw score ... }
//   for (const StudyIssue& issue : study.issues) { ... FILE:LINE:COLUMN: error|warning ... }
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "study/study_runs.h"

// Reads every run in the folders. A folder that cannot be read is an error of its own. With a
// sink, the runs go to it whenever studyBatchRuns of them are held and at the end; the study
// returned then holds only the count of unreadable runs.
Study readStudy(const std::vector<std::filesystem::path>& folders, StudyProgress progress = nullptr,
                const StudySink& sink = nullptr, const StudyReading& reading = {});

// Reads the runs of one folder named by their answer files (bare names, as on disk), and the
// folder's questionnaire files; the folder's other files are not opened, so that one run costs
// what one run costs in a folder of any size. A run whose answer file is not there is read
// from its journal, as a journal alone is when the folder is read whole.
Study readRunsOf(const std::filesystem::path& folder, const std::vector<std::string>& answerFiles,
                 const StudyReading& reading = {});
