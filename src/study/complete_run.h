// One complete run read back: its four result files by their layout, the respondent's texts
// from the journal where there is one, the scores recomputed and compared, and the
// data-quality figures.
#pragma once

#include <string>

#include "study/study_folder.h"

// Reads the run whose answer file `run` (".s%" at `at`) holds `bytes.answer`, in the folder,
// and adds it to the folder's study; a run that cannot be read is a fault and left
// out. Its score and time files are read into `bytes`; `bytes.journal` holds the journal's
// bytes as read (for the content digest). `journalDamaged`: the run has a journal that cannot
// be read, and is read from its result files alone.
void readCompleteRun(StudyFolder& folder, const std::string& run, std::size_t at, RunBytes& bytes,
                     const RunJournal* journal, bool journalDamaged = false);
