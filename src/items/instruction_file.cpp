/*
 * Sets the length at which the shared text reader cuts instruction lines.
 */
#include "items/instruction_file.h"

#include "record/instruction_layout.h"

Text80 readInstructionLine(TextReader& instructionFile) {
  return readTextLine(instructionFile, instructionLineLength);
}
