/*
 * Reduces questionnaire runs to integer sums and derives reliability figures from those sums
 * alone. A run is first scored item by item, from the recorded answer or else from the mark, and
 * it enters the sums only when all its items could be scored. The sums are kept apart by item file
 * digest and item count. At the end, covariances are rebuilt from the score sums and product sums,
 * and alpha, corrected correlations and alpha if deleted follow from row totals of the covariance
 * matrix. Integer arithmetic is kept up to the final divisions and roots.
 */
#include "study/item_analysis.h"

#include <algorithm>
#include <cmath>

#include "items/item_scoring.h"
#include "results/summaries.h"
#include "study/f_distribution.h"

namespace {

// Sums of products of whole scores, exact: a covariance's numerator n * sum(xy) - sum(x) *
// sum(y) of many runs and many items needs more than 64 bits.
using WideSum = __int128;

// One item of a run as the sums take it.
struct ScoredItem {
  int slot = 0, key = 0, points = 0;
  // Can be empty although `points` is known, when several answers leave the same mark.
  std::optional<int> answer;  // where it is known
  std::optional<int> seconds;
};

// The mark an answer leaves on an item, as the answer file holds it.
std::string_view markOf(int slot, int key, int answer) {
  const AnswerScore score = scoreAnswer(slot, key, answer);
  // An answer that gets no mark of its own counts as `wrongMark`, so it can be matched against a
  // recorded mark like the others.
  return score.mark.empty() ? wrongMark : score.mark;
}

// The item's score and answer: the journal's answer, else the answer its mark tells (where one
// answer alone leaves that mark; the points are those of any answer that does). Nothing when
// neither tells.
std::optional<ScoredItem> scoredItemOf(const ItemRecordOfRun& record) {
  if (!record.scale || !record.key) return std::nullopt;
  ScoredItem item;
  item.slot = *record.scale;
  item.key = *record.key;
  item.seconds = record.seconds;
  // A recorded answer settles the item; the mark is then not consulted.
  if (record.answer) {
    item.answer = record.answer;
    item.points = pointsFor(item.slot, item.key, *record.answer);
    return item;
  }
  int matching = 0;
  for (int answer = lowestAnswer; answer <= highestAnswer; ++answer) {
    // An empty mark matches no answer, so such an item stays unknown and its run is left out.
    if (record.mark.empty() || markOf(item.slot, item.key, answer) != record.mark) continue;
    ++matching;
    item.answer = answer;
    item.points = pointsFor(item.slot, item.key, answer);
  }
  if (matching == 0) return std::nullopt;
  // If answers 1 and 3 both leave the recorded mark, `matching` is 2: the points stand, but the
  // answer is dropped, so the run counts in the score sums and not in the answer counts.
  if (matching > 1) item.answer.reset();
  return item;
}

// Finds the sums for the run's digest and item count, or starts them with the scales and keys of
// this run. The reference points into `analysis.files`, so a later call that adds an entry can
// invalidate it.
ItemFileSums& sumsFor(ItemAnalysis& analysis, const StudyRun& run,
                      const std::vector<ScoredItem>& scored) {
  const int items = static_cast<int>(scored.size());
  for (ItemFileSums& file : analysis.files) {
    if (file.digest == run.itemFileDigest && file.items == items) return file;
  }
  ItemFileSums& file = analysis.files.emplace_back();
  file.digest = run.itemFileDigest;
  file.itemFile = run.itemFile;
  file.items = items;
  for (const ScoredItem& item : scored) {
    file.scales.push_back(item.slot);
    file.keys.push_back(item.key);
  }
  const auto count = static_cast<std::size_t>(items);
  file.answers.resize(count);
  file.scoreSums.resize(count);
  file.seconds.resize(count);
  // A full square, zero-filled, of which only the part with j >= i is used. With 3 items, the pair
  // (0, 2) is at index 2 and (1, 2) at 5.
  file.products.resize(count * count);
  return file;
}

// The score group of a run of this gender and age group, 0 for none.
int scoreGroupOf(const StudyRun& run) {
  const std::optional<int> block = normsBlockFor(run.gender, run.ageGroup);
  // Shifted by one because group 0 holds all runs.
  return block ? 1 + *block : 0;
}

// The median of a histogram of whole seconds: the middle value, or the mean of the two
// middle ones.
std::optional<double> medianOf(const std::map<int, std::int64_t>& histogram, std::int64_t total) {
  if (total == 0) return std::nullopt;
  // For 5 values both ranks are 3; for 4 they are 2 and 3. The histogram {10: 2, 20: 2} reaches
  // rank 2 at 10 and rank 3 at 20, giving 15. The running count relies on the map's ascending
  // keys, and `total` must equal the sum of its counts, or `low` may be empty when it is read.
  const std::int64_t lowRank = (total + 1) / 2;  // from 1
  const std::int64_t highRank = total / 2 + 1;
  std::optional<int> low, high;
  std::int64_t seen = 0;
  for (const auto& [seconds, count] : histogram) {
    seen += count;
    if (!low && seen >= lowRank) low = seconds;
    if (seen >= highRank) {
      high = seconds;
      break;
    }
  }
  if (total % 2 == 1) return *low;
  return (static_cast<double>(*low) + *high) / 2;
}

// A group's scale scores described: mean and standard deviation (n - 1).
ScoreDescription describedScores(const ItemFileSums::ScaleSums& sums) {
  ScoreDescription description;
  description.runs = sums.runs;
  if (sums.runs == 0) return description;
  const long double n = static_cast<long double>(sums.runs);
  description.mean = static_cast<double>(static_cast<long double>(sums.sum) / n);
  if (sums.runs >= 2) {
    // The scores 2, 4 and 6 have sum 12 and squares 56: 3 * 56 - 144 = 24, and 24 / (3 * 2) = 4
    // gives a deviation of 2. A single run gets a mean but no deviation, as n - 1 would be 0.
    const WideSum numerator =
        WideSum(sums.runs) * sums.squares - WideSum(sums.sum) * WideSum(sums.sum);
    description.sd =
        static_cast<double>(std::sqrt(static_cast<long double>(numerator) / (n * (n - 1))));
  }
  return description;
}

// Cronbach's alpha of k items from the sums of their covariances (all over one denominator,
// which cancels): k / (k - 1) * (1 - trace / sum).
std::optional<double> alphaOf(int k, WideSum trace, WideSum sum) {
  // A sum of 0 means the scale's total does not vary, and the ratio would divide by zero. For k =
  // 2, trace 4 and sum 6 the result is 2 * (1 - 4 / 6), about 0.67.
  if (k < 2 || sum <= 0) return std::nullopt;
  const long double ratio = static_cast<long double>(trace) / static_cast<long double>(sum);
  return static_cast<double>(static_cast<long double>(k) / (k - 1) * (1 - ratio));
}

ItemFileStatistics statisticsOf(const ItemFileSums& file) {
  ItemFileStatistics result;
  result.digest = file.digest;
  result.itemFile = file.itemFile;
  result.items = file.items;
  result.runs = file.runs;
  const auto count = static_cast<std::size_t>(file.items);
  const WideSum n = file.runs;
  // The covariance numerators n * sum(x_i x_j) - sum(x_i) * sum(x_j).
  const auto covariance = [&](std::size_t i, std::size_t j) {
    // Only pairs with the smaller index first were summed, so the other order reads the mirrored
    // entry.
    if (j < i) std::swap(i, j);
    return n * file.products[i * count + j] - WideSum(file.scoreSums[i]) * file.scoreSums[j];
  };

  // By scale slot: its items, and for each item of it its covariance with the whole scale.
  struct ScaleFigures {
    std::vector<std::size_t> items;
    // `trace` adds the items' own variances, `sum` the whole covariance matrix, which is the
    // variance of the scale total, all still as numerators.
    WideSum trace = 0, sum = 0;
    std::vector<WideSum> rows;  // by position in `items`
  };
  std::array<ScaleFigures, maxScale + 1> scales;
  for (int scale = 1; scale <= maxScale; ++scale) {
    ScaleFigures& figures = scales[static_cast<std::size_t>(scale)];
    for (std::size_t i = 0; i < count; ++i) {
      if (scoresOn(file.scales[i], scale)) figures.items.push_back(i);
    }
    if (figures.items.empty()) continue;
    for (const std::size_t i : figures.items) {
      WideSum row = 0;
      for (const std::size_t j : figures.items) row += covariance(i, j);
      figures.rows.push_back(row);
      figures.sum += row;
      figures.trace += covariance(i, i);
    }
    ScaleStatistics statistics;
    statistics.scale = scale;
    statistics.items = static_cast<int>(figures.items.size());
    for (int group = 0; group < scoreGroups; ++group) {
      statistics.groups[static_cast<std::size_t>(group)] = describedScores(
          file.scaleSums[static_cast<std::size_t>(scale)][static_cast<std::size_t>(group)]);
    }
    if (file.runs >= 2) statistics.alpha = alphaOf(statistics.items, figures.trace, figures.sum);
    if (statistics.alpha) {
      // An alpha exists only for at least 2 runs and 2 items, which keeps both degrees of freedom
      // positive here.
      const auto [lower, upper] = feldtInterval(*statistics.alpha, file.runs, statistics.items);
      statistics.alphaLower = lower;
      statistics.alphaUpper = upper;
    }
    result.scales.push_back(statistics);
  }

  for (std::size_t i = 0; i < count; ++i) {
    ItemStatistics item;
    item.item = static_cast<int>(i) + 1;
    item.key = file.keys[i];
    item.runs = file.runs;
    item.answers = file.answers[i];
    for (int answer = lowestAnswer; answer <= highestAnswer; ++answer) {
      item.answersKnown += item.answers[static_cast<std::size_t>(answer)];
    }
    if (file.runs > 0) {
      item.meanScore = static_cast<double>(static_cast<long double>(file.scoreSums[i]) /
                                           static_cast<long double>(file.runs));
    }
    // This total must be complete before the median, which takes its ranks from it.
    for (const auto& [seconds, runs] : file.seconds[i]) item.timedRuns += runs;
    item.medianSeconds = medianOf(file.seconds[i], item.timedRuns);
    bool anyScale = false;
    for (int scale = 1; scale <= maxScale; ++scale) {
      const ScaleFigures& figures = scales[static_cast<std::size_t>(scale)];
      const auto at = std::find(figures.items.begin(), figures.items.end(), i);
      if (at == figures.items.end()) continue;
      anyScale = true;
      const std::size_t position = static_cast<std::size_t>(at - figures.items.begin());
      // Copies the figures that do not depend on the scale, so an item on two scales gets two rows
      // that differ only in the scale's figures.
      ItemStatistics row = item;
      row.scale = scale;
      if (file.runs >= 2) {
        const WideSum own = covariance(i, i);
        const WideSum withRest = figures.rows[position] - own;
        // Removing an item takes out its row and its column, which both contain its own variance,
        // so that is added back once. With own 4, row 10 and sum 30, the item's covariance with
        // the rest is 6 and the rest's variance 30 - 20 + 4 = 14, a correlation of 6 / sqrt(56),
        // about 0.80.
        const WideSum restSum = figures.sum - 2 * figures.rows[position] + own;
        if (own > 0 && restSum > 0) {
          row.correctedCorrelation = static_cast<double>(
              static_cast<long double>(withRest) /
              std::sqrt(static_cast<long double>(own) * static_cast<long double>(restSum)));
        }
        // On a scale of two items only one would remain, and `alphaOf` then gives nothing.
        row.alphaIfDeleted =
            alphaOf(static_cast<int>(figures.items.size()) - 1, figures.trace - own, restSum);
      }
      result.itemRows.push_back(row);
    }
    // An item on no scale still gets one row, with scale 0, for its answers and times.
    if (!anyScale) result.itemRows.push_back(item);
  }
  return result;
}

}  // namespace

bool scoresOn(int slot, int scale) {
  if (slot < 1 || slot > maxScale) return false;
  if (slot == scale) return true;
  return scale == xScale &&
         std::find(xTotalScales.begin(), xTotalScales.end(), slot) != xTotalScales.end();
}

void addToItemAnalysis(ItemAnalysis& analysis, const StudyRun& run) {
  if (!run.items || *run.items < 1 ||
      run.itemRecords.size() != static_cast<std::size_t>(*run.items)) {
    ++analysis.runsLeftOut;
    return;
  }
  // All items are scored before any sum is touched, so a run with one unknown item leaves no
  // partial trace.
  std::vector<ScoredItem> scored;
  scored.reserve(run.itemRecords.size());
  for (const ItemRecordOfRun& record : run.itemRecords) {
    const std::optional<ScoredItem> item = scoredItemOf(record);
    if (!item) {
      ++analysis.runsLeftOut;
      return;
    }
    scored.push_back(*item);
  }
  ItemFileSums& file = sumsFor(analysis, run, scored);
  ++file.runs;
  const std::size_t count = scored.size();
  std::array<std::int64_t, maxScale + 1> scaleScores{};
  // Indices are collected in ascending order, which keeps the later products in the part with j >=
  // i.
  std::vector<std::size_t> scoring;  // the items with points: only they add to the products
  for (std::size_t i = 0; i < count; ++i) {
    const ScoredItem& item = scored[i];
    if (item.answer) ++file.answers[i][static_cast<std::size_t>(*item.answer)];
    if (item.seconds) ++file.seconds[i][*item.seconds];
    file.scoreSums[i] += item.points;
    if (item.points != 0) scoring.push_back(i);
    for (int scale = 1; scale <= maxScale; ++scale) {
      if (scoresOn(file.scales[i], scale))
        scaleScores[static_cast<std::size_t>(scale)] += item.points;
    }
  }
  for (std::size_t a = 0; a < scoring.size(); ++a) {
    const std::size_t i = scoring[a];
    // With 5 items of which 1 and 3 have points, the entries 6, 8 and 18 change: 1 with itself, 1
    // with 3, and 3 with itself.
    std::int64_t* row = &file.products[i * count];
    const std::int64_t points = scored[i].points;
    for (std::size_t b = a; b < scoring.size(); ++b) {
      row[scoring[b]] += points * scored[scoring[b]].points;
    }
  }
  const int group = scoreGroupOf(run);
  // Scales without items collect zero scores here too; `statisticsOf` skips them.
  for (int scale = 1; scale <= maxScale; ++scale) {
    const std::int64_t score = scaleScores[static_cast<std::size_t>(scale)];
    const auto add = [&](int at) {
      ItemFileSums::ScaleSums& sums =
          file.scaleSums[static_cast<std::size_t>(scale)][static_cast<std::size_t>(at)];
      ++sums.runs;
      sums.sum += score;
      sums.squares += score * score;
    };
    add(0);
    // Group 0 was just added, so a run without a norms block must not be added again.
    if (group != 0) add(group);
  }
}

std::vector<ItemFileStatistics> itemStatisticsOf(const ItemAnalysis& analysis) {
  std::vector<ItemFileStatistics> result;
  result.reserve(analysis.files.size());
  for (const ItemFileSums& file : analysis.files) result.push_back(statisticsOf(file));
  return result;
}

std::array<double, 2> feldtInterval(double alpha, std::int64_t runs, int items) {
  constexpr double share = 0.05;
  const double df1 = static_cast<double>(runs - 1);
  const double df2 = df1 * (items - 1);
  // The larger quantile gives the lower bound, since it is subtracted: with alpha 0.8 and a 97.5 %
  // quantile of 1.3 the bound is 1 - 0.2 * 1.3 = 0.74.
  return {1 - (1 - alpha) * fQuantile(1 - share / 2, df1, df2),
          1 - (1 - alpha) * fQuantile(share / 2, df1, df2)};
}
