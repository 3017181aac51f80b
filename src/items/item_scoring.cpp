#include "items/item_scoring.h"

#include <cstdint>
#include <string_view>

#include "platform/numbers.h"

namespace {

// Item marks: the key was given, the middle answer was given and was not the key, neither.
constexpr std::string_view keyedMark = "2";
constexpr std::string_view middleMark = "1";
constexpr std::string_view wrongMark = "0";

void updateSlowestAnswers(RunRecord& record, int slot, std::int32_t seconds) {
  if (seconds > record.slowestSeconds) {
    record.slowestSeconds = seconds;
    record.slowestScale = slot;
  } else if (seconds > record.secondSeconds) {
    record.secondSeconds = seconds;
    record.secondScale = slot;
  }
}

// The mark of the answer; an answer that earns none leaves what the slot held, except on
// scale 2, where it is marked wrong.
void markAnswer(RunRecord& record, int slot, int key) {
  Text30& mark = record.answerMarks[record.currentItem];
  if (record.answer == key) {
    mark = keyedMark;
  } else if (slot == keyOnlySlot) {
    mark = wrongMark;
  } else if (record.answer == middleAnswer) {
    mark = middleMark;
  }
}

}  // namespace

int scaleSlotOf(int scale) {
  return scale >= 0 && scale <= maxScale ? scale : 0;
}

void bookAnswer(RunRecord& record) {
  const int slot = scaleSlotOf(parseInteger(record.itemLines.lines[itemScaleLine]).value);
  const int key = parseInteger(record.itemLines.lines[itemKeyLine]).value;
  const std::int32_t seconds = record.itemSeconds[record.currentItem];
  updateSlowestAnswers(record, slot, seconds);
  record.scaleSeconds[slot] += seconds;
  std::int16_t& score = record.scaleScores[slot];
  score = static_cast<std::int16_t>(score + pointsFor(slot, key, record.answer));
  markAnswer(record, slot, key);
}
