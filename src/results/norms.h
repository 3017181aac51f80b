// Conversion of the primary scales' raw scores into norm scores.
#pragma once

#include "platform/text_file.h"
#include "record/run_record.h"

// The norms file: ten blocks (women in age groups 1 to 5, then men) of 27 rows, one row per
// raw score 0 to 26; a row holds sixteen fields of four characters, one per primary scale.
inline constexpr int normsBlocks = 10;
inline constexpr int normsBlockLines = maxRawScore + 1;
inline constexpr int normsFileLines = normsBlocks * normsBlockLines;
inline constexpr int normsFieldWidth = 4;
inline constexpr int normsRowWidth = primaryScales * normsFieldWidth;

// Reads block `block` (0 to 9) of a norms file opened at its start: skips the lines of the
// blocks before it, then reads the 27 rows, each field through parseInteger (0 when it does not
// parse), dropping the rest of each row. Missing rows and fields read 0.
void readNormsBlock(TextFile& normsFile, int block, NormsTable& table);

void convertToNorms(RunRecord& record);
