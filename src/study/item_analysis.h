// The item analysis of a study: how each item was answered and how it holds together with the
// rest of its scale, and how reliable each scale is, from the complete runs. The runs are
// taken one at a time into sums (of item scores, their cross-products, scale scores and a
// histogram of answer times) whose size is bounded by the square of the item count, so that
// a study of any size needs the memory of its sums; the statistics are made from them at the
// end.
//
// Runs given different item files (by the file's digest), or given another number of items,
// are never pooled: each item file and item count has sums of its own. An item's score is
// the points kvz books for its answer on its scale; an item that scores on two scales (an
// item of "T1" to "T11" but "T4" also counts in "X") is analysed in each.
//
//   ItemAnalysis analysis;
//   for (const StudyRun& run : runs) addToItemAnalysis(analysis, run);
//   for (const ItemFileStatistics& file : itemStatisticsOf(analysis)) { ... }
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "record/item_layout.h"
#include "record/norms_layout.h"
#include "record/run_record.h"
#include "study/study_runs.h"

// The groups a scale's scores are described in: [0] every run, [1 + normsBlockOf(gender,
// age group)] the runs of one gender and age group.
inline constexpr int scoreGroups = normsBlocks + 1;

// The sums of one item file's runs.
struct ItemFileSums {
  std::string digest;             // of the item file ("" where no run tells)
  std::string itemFile;           // its name, as the first run gives it
  int items = 0;                  // the item count of its runs
  std::vector<int> scales, keys;  // by item from 0: the scale slot it books on, its key
  std::int64_t runs = 0;
  // By item: how often each answer (1 to 3) was given and known, the sum of the scores, the
  // histogram of the answer times in whole seconds.
  std::vector<std::array<std::int64_t, highestAnswer + 1>> answers;
  std::vector<std::int64_t> scoreSums;
  std::vector<std::map<int, std::int64_t>> seconds;
  // The sums of the products of two items' scores, item i with item j >= i at i * items + j.
  std::vector<std::int64_t> products;
  // By scale slot and score group: the runs, the sum of the scale scores and of their squares.
  struct ScaleSums {
    std::int64_t runs = 0, sum = 0, squares = 0;
  };
  std::array<std::array<ScaleSums, scoreGroups>, maxScale + 1> scaleSums{};
};

struct ItemAnalysis {
  std::vector<ItemFileSums> files;  // in the order their first runs came
  // Complete runs left out: the item count, an item's scale or an answer's score is not known.
  std::int64_t runsLeftOut = 0;
};

// Takes a complete run into the sums of its item file.
void addToItemAnalysis(ItemAnalysis& analysis, const StudyRun& run);

// Whether an item booked on `slot` scores on `scale`: its own, and "X" for the scales summed
// into it.
bool scoresOn(int slot, int scale);

struct ItemStatistics {
  int item = 0;   // from 1
  int scale = 0;  // the scale slot this row analyses it on (0: it scores on no scale)
  int key = 0;
  std::int64_t runs = 0;
  std::array<std::int64_t, highestAnswer + 1> answers{};  // by answer, 1 to 3
  std::int64_t answersKnown = 0;                          // runs whose answer to the item is known
  double meanScore = 0;
  // Where they can be told: the item's scores vary, and the scale has another item whose
  // scores vary (and for alpha if deleted two more).
  std::optional<double> correctedCorrelation, alphaIfDeleted;
  std::optional<double> medianSeconds;  // over the runs with a time from the journal
  std::int64_t timedRuns = 0;
};

// The mean and standard deviation (n - 1) of a group's scale scores.
struct ScoreDescription {
  std::int64_t runs = 0;
  std::optional<double> mean, sd;
};

struct ScaleStatistics {
  int scale = 0;  // slot
  int items = 0;
  std::array<ScoreDescription, scoreGroups> groups;  // as scoreGroups says
  // Cronbach's alpha and the bounds of Feldt's 95 % interval, where they can be told.
  std::optional<double> alpha, alphaLower, alphaUpper;
};

struct ItemFileStatistics {
  std::string digest, itemFile;
  int items = 0;
  std::int64_t runs = 0;
  std::vector<ItemStatistics> itemRows;  // by item, then by the scales it scores on
  std::vector<ScaleStatistics> scales;   // the scales with items, in slot order
};

std::vector<ItemFileStatistics> itemStatisticsOf(const ItemAnalysis& analysis);

// The lower and upper bounds of Feldt's 95 % interval of an alpha of `items` items over
// `runs` runs.
std::array<double, 2> feldtInterval(double alpha, std::int64_t runs, int items);
