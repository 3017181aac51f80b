// A run's scores made again from its answers with kvz's own booking, summaries and norms
// conversion, to be compared with what its result files hold.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "record/run_record.h"

// One item as the run met it: the scale and key lines of its record, the answer and its time.
struct ReplayedItem {
  std::string scaleLine, keyLine;  // lines 13 and 14 (Kamenický)
  int answer = 0;                  // 1 to 3
  int seconds = 0;
};

struct RecomputedScores {
  std::array<int, maxScale + 1> rawScores{};     // as the raw score file holds them
  std::array<int, maxScale + 1> scaleSeconds{};  // as the time file holds them
  std::array<std::string, maxItems + 1> marks;   // the mark each item got ("0" for none)
  int totalSeconds = 0;
  int speedClass = 0;
  std::optional<std::array<int, maxScale + 1>> normScores;  // with a norms block
};

// Items 1 to items.size(); the norms block (of the respondent's gender and age group) converts
// the primary scales when there is one.
RecomputedScores recomputeScores(const std::vector<ReplayedItem>& items,
                                 const NormsTable* normsBlock);

// The answer that gives `mark` on an item of this scale slot and key, as kvz books it: the key
// for "2", the middle answer for "1", an answer that earns nothing for "0"; nothing for another
// mark.
std::optional<int> answerForMark(const std::string& mark, int slot, int key);

// The primary scales' raw scores converted with a norms block as kvz converts them (a raw
// score the block has no row for converts to 0); the other scales are left as they are.
std::array<int, maxScale + 1> normScoresWith(const NormsTable& block,
                                             const std::array<int, maxScale + 1>& rawScores);
