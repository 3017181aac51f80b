// One complete run read back: its four result files by their layout, the respondent's texts
// from the journal where there is one, the scores recomputed and compared, and the
// data-quality figures.
#pragma once

#include <string>

#include "study/study_folder.h"

// Reads the run whose answer file `run` (".s%" at `at`) holds `bytes`, in the working folder,
// and adds it to the folder's study; a run that cannot be read is a fault and left out.
void readCompleteRun(StudyFolder& folder, const std::string& run, std::size_t at,
                     const std::string& bytes, const RunJournal* journal);
