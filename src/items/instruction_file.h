// Reading the instruction file (its layout: record/instruction_layout.h), over the text
// reader, a line at a time, so that the run shows each line as it reads it.
#pragma once

#include "platform/text.h"
#include "platform/text_reader.h"

// The next line of the instruction screen, cut at 80 characters; empty once the text has ended.
Text80 readInstructionLine(TextReader& instructionFile);
