// The file name of a run's page, the one rule for the pages kvz-report writes and for the
// study page's links to them.
#pragma once

#include <string>

#include "study/study_runs.h"

// The page's file name for the run (as shown: under pseudonyms its pseudonym).
std::string pageNameFor(const StudyRun& run);
