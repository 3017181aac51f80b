/*
 * Books a run's answers again, item by item, into a fresh tally and reads the scores, times and
 * marks from it. Two smaller functions work beside this: one finds an answer that would give a
 * known mark, the other converts raw scores without any answers. Conversion with norms overwrites
 * the tally's scale scores, so raw scores must be copied out before it.
 */
#include "study/recomputation.h"

#include <cstdint>

#include "items/item_scoring.h"
#include "platform/numbers.h"
#include "results/norms.h"
#include "results/summaries.h"

RecomputedScores recomputeScores(const std::vector<ReplayedItem>& items,
                                 const NormsTable* normsBlock) {
  ScoreTally tally;
  // Every mark starts as the run's do: "0".
  std::array<std::string_view, maxItems + 1> marks;
  marks.fill(wrongMark);
  int number = 0;
  for (const ReplayedItem& item : items) {
    // Items beyond the 210th are ignored, as `marks` has no place for them.
    if (++number > maxItems) break;
    const int slot = scaleSlotOf(parseInteger(item.scaleLine).value);
    const int key = parseInteger(item.keyLine).value;
    const AnswerScore score = bookScore(tally, slot, key, item.answer, item.seconds);
    // An item booked without a mark keeps the "0" set above.
    if (!score.mark.empty()) marks[number] = score.mark;
  }
  computeSummaries(tally);

  RecomputedScores scores;
  for (int slot = 1; slot <= maxItems; ++slot) scores.marks[slot] = std::string(marks[slot]);
  for (int scale = 1; scale <= maxScale; ++scale) {
    scores.rawScores[scale] = tally.scaleScores[scale];
    scores.scaleSeconds[scale] = tally.scaleSeconds[scale];
  }
  scores.totalSeconds = tally.totalSeconds;
  scores.speedClass = tally.speedClass;
  if (normsBlock != nullptr) {
    // Changes tally.scaleScores in place; scores.rawScores was filled above and keeps the values
    // from before.
    convertWithNorms(tally, *normsBlock);
    std::array<int, maxScale + 1> norms{};
    for (int scale = 1; scale <= maxScale; ++scale) norms[scale] = tally.scaleScores[scale];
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
  // Tries the answers in rising order and passes over the key even where it earns no points, since
  // an answer equal to the key stands for mark "2".
  for (int answer = lowestAnswer; answer <= highestAnswer; ++answer) {
    if (pointsFor(slot, key, answer) == 0 && answer != key) return answer;
  }
  return std::nullopt;
}

std::array<int, maxScale + 1> normScoresWith(const NormsTable& block,
                                             const std::array<int, maxScale + 1>& rawScores) {
  ScoreTally tally;
  for (int scale = 1; scale <= maxScale; ++scale) {
    // The cast narrows to 16 bits, so raw scores must lie within -32768 to 32767.
    tally.scaleScores[scale] = static_cast<std::int16_t>(rawScores[scale]);
  }
  convertWithNorms(tally, block);
  std::array<int, maxScale + 1> scores{};
  for (int scale = 1; scale <= maxScale; ++scale) scores[scale] = tally.scaleScores[scale];
  return scores;
}
