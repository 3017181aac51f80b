#include "results/norms_file.h"

#include "platform/numbers.h"

void readNormsBlock(TextFile& normsFile, int block, NormsTable& table) {
  for (int line = 0; line < normsBlockLines * block; ++line) skipLine(normsFile);
  for (int rawScore = 0; rawScore <= maxRawScore; ++rawScore) {
    for (int scale = 1; scale <= primaryScales; ++scale) {
      table[scale][rawScore] = parseInteger(readField(normsFile, normsFieldWidth)).value;
    }
    skipLine(normsFile);
  }
}
