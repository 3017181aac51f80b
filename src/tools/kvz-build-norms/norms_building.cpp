/*
 * Turns the count of each raw score into norm scores from 1 to 10. Runs are first added to a
 * tally; mean, deviation and percentile rank are then worked out from the counts alone, so the
 * order of the runs has no effect. A whole table comes from asking for the norm of each raw score
 * on each scale by the chosen method. Scales count from 1, so index 0 stays zero in the tally and
 * the table.
 */
#include "norms_building.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int lowestNorm = 1;
constexpr int highestNorm = 10;

// The cut points of the standard ten in tenths of a percent, so that a rank is compared with
// them exactly in whole numbers.
constexpr std::array<long long, highestNorm - 1> stenCutPerMille = {23,  67,  159, 309, 500,
                                                                    691, 841, 933, 977};

int limited(double norm) {
  // The bounds are tested before the cast, so a value too large for an int does not reach it.
  if (norm <= lowestNorm) return lowestNorm;
  if (norm >= highestNorm) return highestNorm;
  return static_cast<int>(norm);
}

int stenOf(const BlockTally& tally, int scale, int rawScore) {
  // Both results are used without a test, so the tally must hold at least two runs.
  const double mean = *meanOf(tally, scale);
  const double deviation = *deviationOf(tally, scale);
  if (deviation == 0) {
    // The equality is exact: when all runs share one raw score, the sum divides by the runs
    // without a remainder.
    if (rawScore == mean) return 6;
    return rawScore < mean ? lowestNorm : highestNorm;
  }
  const double z = (rawScore - mean) / deviation;
  // With mean 13 and deviation 4, raw score 15 has z = 0.5 and gives floor(7.0) = 7.
  return limited(std::floor(5.5 + 2 * z + 0.5));
}

int percentileNormOf(const BlockTally& tally, int scale, int rawScore) {
  const auto& counts = tally.counts[static_cast<std::size_t>(scale)];
  long long below = 0;
  for (int raw = 0; raw < rawScore; ++raw) below += counts[static_cast<std::size_t>(raw)];
  const long long at = counts[static_cast<std::size_t>(rawScore)];
  // rank = (below + at / 2) / runs reaches cut / 1000 when 1000 (2 below + at) >= 2 runs cut.
  const long long rank = 1000 * (2 * below + at);
  int norm = lowestNorm;
  for (const long long cut : stenCutPerMille) {
    // Of 10 runs with 4 below and 2 at the score, rank is 10000 and is held against 20 times each
    // cut; the five cuts up to 500 are reached, so the norm is 6.
    if (rank >= 2 * tally.runs * cut) ++norm;
  }
  return norm;
}

}  // namespace

void addRawScores(BlockTally& tally, const std::array<int, primaryScales + 1>& rawScores) {
  ++tally.runs;
  for (int scale = 1; scale <= primaryScales; ++scale) {
    // The raw score is used as an index unchecked; the caller must have made sure that it is
    // within 0 to 26.
    ++tally.counts[static_cast<std::size_t>(scale)]
                  [static_cast<std::size_t>(rawScores[static_cast<std::size_t>(scale)])];
  }
}

std::optional<double> meanOf(const BlockTally& tally, int scale) {
  if (tally.runs == 0) return std::nullopt;
  long long sum = 0;
  for (int raw = 0; raw <= maxRawScore; ++raw) {
    sum += raw * tally.counts[static_cast<std::size_t>(scale)][static_cast<std::size_t>(raw)];
  }
  return static_cast<double>(sum) / static_cast<double>(tally.runs);
}

std::optional<double> deviationOf(const BlockTally& tally, int scale) {
  if (tally.runs < 2) return std::nullopt;
  const double mean = *meanOf(tally, scale);
  double squares = 0;
  for (int raw = 0; raw <= maxRawScore; ++raw) {
    const double count = static_cast<double>(
        tally.counts[static_cast<std::size_t>(scale)][static_cast<std::size_t>(raw)]);
    squares += count * (raw - mean) * (raw - mean);
  }
  return std::sqrt(squares / static_cast<double>(tally.runs - 1));
}

int normScoreOf(const BlockTally& tally, int scale, int rawScore, NormsMethod method) {
  return method == NormsMethod::sten ? stenOf(tally, scale, rawScore)
                                     : percentileNormOf(tally, scale, rawScore);
}

NormsTable normsOf(const BlockTally& tally, NormsMethod method) {
  NormsTable table{};
  for (int scale = 1; scale <= primaryScales; ++scale) {
    for (int raw = 0; raw <= maxRawScore; ++raw) {
      table[static_cast<std::size_t>(scale)][static_cast<std::size_t>(raw)] =
          static_cast<std::int16_t>(normScoreOf(tally, scale, raw, method));
    }
  }
  return table;
}
