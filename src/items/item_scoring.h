// Booking an answer: the scoring rule, the slowest-answer statistics, the scale time, the
// points and the mark.
#pragma once

#include <cstdint>
#include <string_view>

#include "record/item_layout.h"
#include "record/run_record.h"

// Scale 2 is scored by the key alone; every other scale also by the middle answer.
inline constexpr int keyOnlySlot = 2;
inline constexpr int middleAnswer = 2;

// The scale slot an item books on: the number of its scale line, 0 outside 0 to 28 (and so
// for a line that is not a number).
int scaleSlotOf(int scale);

// The points that `answer` gives on an item of `slot` with `key`: on scale 2 one point for
// the key; on any other scale two for the key and one for the middle answer 2.
constexpr int pointsFor(int slot, int key, int answer) {
  const bool keyed = answer == key;
  if (slot == keyOnlySlot) return keyed ? 1 : 0;
  return (answer == middleAnswer ? 1 : 0) + (keyed ? 2 : 0);
}

// The most points any answer gives on such an item.
constexpr int highestPointsFor(int slot, int key) {
  int highest = 0;
  for (int answer = lowestAnswer; answer <= highestAnswer; ++answer) {
    const int points = pointsFor(slot, key, answer);
    if (points > highest) highest = points;
  }
  return highest;
}

// Item marks: the key was given; the middle answer was given and was not the key; neither (on
// scale 2 only: elsewhere such an answer leaves the mark the slot held).
inline constexpr std::string_view keyedMark = "2";
inline constexpr std::string_view middleMark = "1";
inline constexpr std::string_view wrongMark = "0";

// What `answer` earns on an item of `slot` with `key`.
struct AnswerScore {
  int points = 0;
  std::string_view mark;  // "" for none: the slot keeps what it held
};

constexpr AnswerScore scoreAnswer(int slot, int key, int answer) {
  const int points = pointsFor(slot, key, answer);
  if (answer == key) return {points, keyedMark};
  if (slot == keyOnlySlot) return {points, wrongMark};
  if (answer == middleAnswer) return {points, middleMark};
  return {points, {}};
}

// Books an answer on the tally: the slowest-answer statistics, the scale time and the points
// on `slot`. Returns what the answer earned.
AnswerScore bookScore(ScoreTally& tally, int slot, int key, int answer, std::int32_t seconds);

// Books the current answer of the current item: scale number and key from lines 13 and 14,
// the slowest-answer statistics, the scale time, the points and the mark.
void bookAnswer(RunRecord& record);
