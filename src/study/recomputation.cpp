#include "study/recomputation.h"

#include <memory>

#include "items/item_scoring.h"
#include "results/norms.h"
#include "results/summaries.h"

RecomputedScores recomputeScores(const std::vector<ReplayedItem>& items,
                                 const NormsTable* normsBlock) {
  // A run record is large (the journal's pending lines): it lives on the heap.
  const auto record = std::make_unique<RunRecord>();
  setStartupValues(*record);
  int number = 0;
  for (const ReplayedItem& item : items) {
    if (++number > maxItems) break;
    record->currentItem = static_cast<std::int16_t>(number);
    record->itemLines.lines[itemScaleLine].assign(item.scaleLine);
    record->itemLines.lines[itemKeyLine].assign(item.keyLine);
    record->answer = static_cast<std::int16_t>(item.answer);
    record->itemSeconds[number] = item.seconds;
    bookAnswer(*record);
  }
  computeSummaries(*record);

  RecomputedScores scores;
  for (int scale = 1; scale <= maxScale; ++scale) {
    scores.rawScores[scale] = record->scaleScores[scale];
    scores.scaleSeconds[scale] = record->scaleSeconds[scale];
  }
  for (int slot = 1; slot <= maxItems; ++slot) {
    scores.marks[slot] = std::string(record->answerMarks[slot].view());
  }
  scores.totalSeconds = record->totalSeconds;
  scores.speedClass = record->speedClass;
  if (normsBlock != nullptr) {
    record->norms = *normsBlock;
    convertWithNorms(*record);
    std::array<int, maxScale + 1> norms{};
    for (int scale = 1; scale <= maxScale; ++scale) norms[scale] = record->scaleScores[scale];
    scores.normScores = norms;
  }
  return scores;
}

std::optional<int> answerForMark(const std::string& mark, int slot, int key) {
  if (mark == "2") {
    if (key >= lowestAnswer && key <= highestAnswer) return key;
    return std::nullopt;
  }
  if (mark == "1") return middleAnswer;
  if (mark != "0") return std::nullopt;
  for (int answer = lowestAnswer; answer <= highestAnswer; ++answer) {
    if (pointsFor(slot, key, answer) == 0 && answer != key) return answer;
  }
  return std::nullopt;
}

std::array<int, maxScale + 1> normScoresWith(const NormsTable& block,
                                             const std::array<int, maxScale + 1>& rawScores) {
  const auto record = std::make_unique<RunRecord>();
  record->norms = block;
  for (int scale = 1; scale <= maxScale; ++scale) {
    record->scaleScores[scale] = static_cast<std::int16_t>(rawScores[scale]);
  }
  convertWithNorms(*record);
  std::array<int, maxScale + 1> scores{};
  for (int scale = 1; scale <= maxScale; ++scale) scores[scale] = record->scaleScores[scale];
  return scores;
}
