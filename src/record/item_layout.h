// The item file: one record of fourteen lines per item, read line by line from the start.
// Lines 1 to 12 are shown (each cut at 80 characters), line 13 holds the scale number and
// line 14 the keyed answer, 1 to 3.
#pragma once

#include <array>

#include "platform/text.h"

inline constexpr int itemRecordLines = 14;
inline constexpr int itemDisplayLines = 12;
inline constexpr int itemScaleLine = 13;
inline constexpr int itemKeyLine = 14;
inline constexpr int itemLineLength = 80;
// The answers a respondent can give, and so the keys an item can have.
inline constexpr int lowestAnswer = 1;
inline constexpr int highestAnswer = 3;

// The fourteen lines of one item. Slot 0 is unused.
struct ItemRecord {
  std::array<Text80, itemRecordLines + 1> lines;  // lines 1 to 14
};
