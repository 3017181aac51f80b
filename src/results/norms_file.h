// Reading the norms file (its layout: record/norms_layout.h).
#pragma once

#include "platform/text_file.h"
#include "record/norms_layout.h"
#include "record/run_record.h"

// Reads block `block` (0 to 9) of a norms file opened at its start: skips the lines of the
// blocks before it, then reads the 27 rows, each field through parseInteger (0 when it does not
// parse), dropping the rest of each row. Missing rows and fields read 0.
void readNormsBlock(TextFile& normsFile, int block, NormsTable& table);
