// The overview of a study on one page: the counts by gender and age group, a small histogram
// of the norm scores of each primary scale with the group's mean, and a table of every run
// that sorts itself in the browser by any column (a few lines of the page's own script).
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "profile_chart.h"
#include "record/norms_layout.h"
#include "run_page.h"
#include "study/study.h"

// The norm scores of one scale among the runs: how many runs have each.
struct ScoreCounts {
  std::map<int, int> counts;  // by score
  long long sum = 0;
  int known = 0;
};

// The runs by gender ([0] neither, [1] man, [2] woman) and age group ([1] to [5], [0] unknown).
using GroupCounts = std::array<std::array<int, ageGroupsPerGender + 1>, 3>;

// What the page says of the runs, counted run by run, and the runs table's rows made so far:
// the caller takes the rows away (to a spool) as they grow, so that the page of a study of
// any size needs the memory of its counts.
struct StudyTally {
  std::size_t runs = 0;
  GroupCounts groups{};
  std::array<ScoreCounts, primaryScales + 1> scores;  // by scale, from 1
  NormAxis axis;                                      // of every run's norms and scores
  std::vector<std::string> folders;                   // in the order they first come
  std::string rows;                                   // the runs table's rows not taken yet
};

// Counts the run and appends its row to tally.rows.
void tallyRun(StudyTally& tally, const StudyRun& run, const PageOptions& options);
// The page up to the runs table's first row, and after its last.
std::string studyPageHead(const StudyTally& tally, const PageOptions& options);
std::string studyPageTail(const PageOptions& options);
// The start of a page that goes on with the runs table (a later part of the printed study):
// the page's style and the table's head.
std::string studyPagePartHead(const PageOptions& options);

// The whole page of the runs at once.
std::string studyPage(const std::vector<StudyRun>& runs, const PageOptions& options);
