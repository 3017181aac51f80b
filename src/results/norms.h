// Conversion of the primary scales' raw scores into norm scores.
#pragma once

#include "record/run_record.h"

// Picks the norms block of the respondent's gender and age group, reads it from the norms
// file (the standard input stream when its name is empty) into record.norms and converts the
// raw scores of scales 1 to 16; a raw score the table has no row for converts to 0.
void convertToNorms(RunRecord& record);

// Converts the raw scores of scales 1 to 16 with the block in record.norms, as convertToNorms
// does once it has read it.
void convertWithNorms(RunRecord& record);
// The same conversion of a tally's raw scores with `norms`.
void convertWithNorms(ScoreTally& tally, const NormsTable& norms);
