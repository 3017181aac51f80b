#include "items/item_scoring.h"

#include <cstdint>
#include <string_view>

#include "platform/console.h"
#include "platform/numbers.h"

namespace {

constexpr int scaleLine = 13;
constexpr int keyLine = 14;
constexpr std::int16_t middleAnswer = 2;
constexpr std::int16_t keyOnlyScale = 2;  // scored by the key alone
constexpr int itemsPerBell = 25;

// Item marks: the key was given, the middle answer was given and was not the key, neither.
constexpr std::string_view keyedMark = "2";
constexpr std::string_view middleMark = "1";
constexpr std::string_view wrongMark = "0";

std::int16_t scaleOf(const Text80& line) {
  const std::int16_t scale = parseInteger(line).value;
  return scale >= 0 && scale <= maxScale ? scale : std::int16_t{0};
}

void updateSlowestAnswers(RunRecord& record, std::int32_t seconds) {
  if (seconds > record.slowestSeconds) {
    record.slowestSeconds = seconds;
    record.slowestScale = record.itemScale;
  } else if (seconds > record.secondSeconds) {
    record.secondSeconds = seconds;
    record.secondScale = record.itemScale;
  }
}

void scoreAnswer(RunRecord& record) {
  const bool keyed = record.answer == record.itemKey;
  const bool middle = record.answer == middleAnswer;
  int points = 0;
  if (record.itemScale == keyOnlyScale) {
    points = keyed ? 1 : 0;
    record.answerMarks[record.currentItem] = keyed ? keyedMark : wrongMark;
  } else {
    points = (middle ? 1 : 0) + (keyed ? 2 : 0);
    if (keyed) {
      record.answerMarks[record.currentItem] = keyedMark;
    } else if (middle) {
      record.answerMarks[record.currentItem] = middleMark;
    }
  }
  std::int16_t& score = record.scaleScores[record.itemScale];
  score = static_cast<std::int16_t>(score + points);
}

}  // namespace

void bookAnswer(RunRecord& record) {
  record.itemScale = scaleOf(record.itemLines.lines[scaleLine]);
  record.itemKey = parseInteger(record.itemLines.lines[keyLine]).value;
  const std::int32_t seconds = record.itemSeconds[record.currentItem];
  updateSlowestAnswers(record, seconds);
  record.scaleSeconds[record.itemScale] += seconds;
  scoreAnswer(record);
}

void scoreItem(RunRecord& record) {
  bookAnswer(record);
  ++record.currentItem;
  ++record.bellCounter;
  if (record.bellCounter == itemsPerBell + 1) {
    ringBell();
    record.bellCounter = 1;
  }
  clearScreen();
}
