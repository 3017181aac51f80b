// The overview of a study on one page: the counts by gender and age group, a small histogram
// of the norm scores of each primary scale with a count axis and the group's mean, a table of
// every complete run that sorts itself in the browser by any column (a few lines of the page's
// own script), each row linked to the run's page where the same report writes it, a legend of
// every column and flag, and the list of the unfinished and void runs with their standings.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "profile_chart.h"
#include "record/norms_layout.h"
#include "record/run_record.h"
#include "record/run_standing.h"
#include "record/scale_names.h"
#include "run_page.h"
#include "study/item_analysis.h"
#include "study/study.h"

// The norm scores of one scale among the runs: how many runs have each.
struct ScoreCounts {
  std::map<int, int> counts;  // by score
  long long sum = 0;
  int known = 0;
};

// The runs by gender ([0] neither, [1] man, [2] woman) and age group ([1] to [5], [0] unknown).
using GroupCounts = std::array<std::array<int, ageGroupsPerGender + 1>, 3>;

// The scales' names by scale from 1 (A) to 28 (T11), as the page shows them beside their
// letters; a scale whose name is its letter shows the letter alone.
using ScaleTitles = std::array<std::string, maxScale + 1>;
// The names of a scales file, its letter for a scale it does not name (all letters for none).
ScaleTitles scaleTitlesOf(const ScaleNames& names = {});

struct StudyPageOptions {
  PageOptions page;
  ScaleTitles scaleNames = scaleTitlesOf();
};

// What the page says of the runs, counted run by run, and the rows of its two tables made so
// far: the caller takes the rows away (to a spool) as they grow, so that the page of a study
// of any size needs the memory of its counts.
struct StudyTally {
  std::size_t runs = 0;
  GroupCounts groups{};
  std::array<ScoreCounts, primaryScales + 1> scores;         // by scale, from 1
  NormAxis axis;                                             // of every run's norms and scores
  std::vector<std::string> folders;                          // in the order they first come
  bool linked = false;                                       // some row links to its run's page
  std::string rows;                                          // the runs table's rows not taken yet
  std::size_t unfinished = 0;                                // unfinished and void runs
  std::array<std::size_t, runStandings.size()> standings{};  // by runStandings' order
  std::string unfinishedRows;  // the unfinished runs table's rows not taken yet
  ItemAnalysis items;          // for the reliability section
};

// Counts the run and appends its row to tally.rows, its answer file linked to `page` (a file
// name beside the study page) unless that is "".
void tallyRun(StudyTally& tally, const StudyRun& run, const StudyPageOptions& options,
              const std::string& page = {});
// Counts the unfinished or void run and appends its row to tally.unfinishedRows.
void tallyUnfinished(StudyTally& tally, const UnfinishedRun& run, const StudyPageOptions& options);

// The page up to the runs table's first row; from after its last row to the unfinished runs
// table's first; and after that table's last row.
std::string studyPageHead(const StudyTally& tally, const StudyPageOptions& options);
std::string studyPageMiddle(const StudyTally& tally, const StudyPageOptions& options);
std::string studyPageTail(const StudyTally& tally, const StudyPageOptions& options);
// The start of a page that goes on with the runs table (a later part of the printed study):
// the page's style and the table's head.
std::string studyPagePartHead(const StudyPageOptions& options);
// The end of a part that another part follows: the runs table closed, and the page.
std::string studyPagePartTail();

// The whole page of the runs at once.
std::string studyPage(const std::vector<StudyRun>& runs,
                      const std::vector<UnfinishedRun>& unfinished,
                      const StudyPageOptions& options);
