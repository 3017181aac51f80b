// The norm scores of a block built from its runs' raw scores: what a block holds is the count
// of each raw score 0 to 26 on each primary scale, so that a study of any size is tallied in
// the same small table.
//
//   BlockTally women20{};
//   addRawScores(women20, rawScores);            // once per run of the block
//   const NormsTable table = normsOf(women20, NormsMethod::sten);
#pragma once

#include <array>
#include <optional>

#include "record/run_record.h"

enum class NormsMethod { sten, percentile };

// How many runs of a block gave each raw score, by primary scale: counts[scale][raw].
struct BlockTally {
  long long runs = 0;
  std::array<std::array<long long, maxRawScore + 1>, primaryScales + 1> counts{};
};

// Adds one run: its raw scores of scales 1 to 16 (each 0 to 26).
void addRawScores(BlockTally& tally, const std::array<int, primaryScales + 1>& rawScores);

// The mean of a scale's raw scores (nothing without runs) and their standard deviation with
// n - 1 (nothing below two runs).
std::optional<double> meanOf(const BlockTally& tally, int scale);
std::optional<double> deviationOf(const BlockTally& tally, int scale);

// The norm score of a raw score on one scale. Sten: floor(5.5 + 2z + 0.5) through the block's
// mean and standard deviation, limited to 1..10; where every run has the same raw score (a
// deviation of 0) that score is 6 and those below and above it 1 and 10, as the formula gives
// for a deviation falling to 0. Percentile: the raw score's percentile rank (the share of runs
// below it plus half the share at it) against the nine cut points of the standard ten, 2.3 %
// to 97.7 %: 1 plus the number of cut points the rank reaches. A block needs at least two runs.
int normScoreOf(const BlockTally& tally, int scale, int rawScore, NormsMethod method);

// The whole table of a block, every scale and raw score.
NormsTable normsOf(const BlockTally& tally, NormsMethod method);
