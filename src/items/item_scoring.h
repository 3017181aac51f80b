// Booking an answer: statistics, scale time, points and mark.
#pragma once

#include "record/run_record.h"

// Books the current answer, advances `currentItem`, rings the bell after every 25th item and
// clears the screen.
void scoreItem(RunRecord& record);

// The booking part of scoreItem, without the console: scale number and key from lines 13 and
// 14, the slowest-answer statistics, the scale time, the points and the mark. A scale number
// outside 0 to 28 counts as 0, like a line that is not a number.
void bookAnswer(RunRecord& record);
