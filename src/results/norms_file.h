// Reading the norms file (its layout: record/norms_layout.h), over the text reader: the run
// feeds it the file (or the standard input stream) as it reads it, the tools a file read whole.
#pragma once

#include "platform/text_reader.h"
#include "record/norms_layout.h"
#include "record/run_record.h"

// Reads block `block` (0 to 9) of a norms file read from its start: skips the lines of the
// blocks before it, then reads the 27 rows, each field through parseInteger (0 when it does not
// parse), dropping the rest of each row. Missing rows and fields read 0, so every text is a
// norms file by these rules.
void readNormsBlock(TextReader& normsFile, int block, NormsTable& table);

// The ten blocks of a whole norms file.
std::array<NormsTable, normsBlocks> normsBlocksOf(std::string_view bytes);
