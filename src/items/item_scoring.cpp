/*
 * Turns an answer into points and a mark and adds it to the running tally. bookAnswer takes the
 * scale and key from the current item's lines, bookScore updates the tally, and the mark goes into
 * the record last.
 */
#include "items/item_scoring.h"

#include "platform/numbers.h"

namespace {

void updateSlowestAnswers(ScoreTally& tally, int slot, std::int32_t seconds) {
  if (seconds > tally.slowestSeconds) {
    tally.slowestSeconds = seconds;
    tally.slowestScale = slot;
  } else if (seconds > tally.secondSeconds) {
    tally.secondSeconds = seconds;
    tally.secondScale = slot;
  }
}

}  // namespace

int scaleSlotOf(int scale) {
  return scale >= 0 && scale <= maxScale ? scale : 0;
}

// `slot` indexes the tally unchecked, so it must be within 0 to maxScale, as scaleSlotOf gives it.
AnswerScore bookScore(ScoreTally& tally, int slot, int key, int answer, std::int32_t seconds) {
  updateSlowestAnswers(tally, slot, seconds);
  tally.scaleSeconds[slot] += seconds;
  const AnswerScore score = scoreAnswer(slot, key, answer);
  std::int16_t& points = tally.scaleScores[slot];
  points = static_cast<std::int16_t>(points + score.points);
  return score;
}

void bookAnswer(RunRecord& record) {
  const int slot = scaleSlotOf(parseInteger(record.itemLines.lines[itemScaleLine]).value);
  const int key = parseInteger(record.itemLines.lines[itemKeyLine]).value;
  // Answer 2 on scale 5 with key 2 earns 1 + 2 = 3 points.
  const AnswerScore score =
      bookScore(record, slot, key, record.answer, record.itemSeconds[record.currentItem]);
  if (!score.mark.empty()) record.answerMarks[record.currentItem] = score.mark;
}
