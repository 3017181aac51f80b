// The instruction file: the first 18 lines are the instruction screen, each cut at 80
// characters; lines after them are never shown.
#pragma once

inline constexpr int instructionScreenLines = 18;
inline constexpr int instructionLineLength = 80;
