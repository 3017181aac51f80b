// The overview of a study on one page: the counts by gender and age group, a small histogram
// of the norm scores of each primary scale with the group's mean, and a table of every run
// that sorts itself in the browser by any column (a few lines of the page's own script).
#pragma once

#include <string>
#include <vector>

#include "run_page.h"
#include "study/study.h"

std::string studyPage(const std::vector<StudyRun>& runs, const PageOptions& options);
