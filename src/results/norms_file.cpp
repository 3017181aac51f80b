/*
 * Reads norms blocks stored one after another, each row a raw score and each fixed-width field a
 * primary scale.
 */
#include "results/norms_file.h"

#include "platform/numbers.h"

// The reader must stand at the start of the norms, and `block` counts from 0: block 2 skips 2 *
// normsBlockLines lines.
void readNormsBlock(TextReader& normsFile, int block, NormsTable& table) {
  for (int line = 0; line < normsBlockLines * block; ++line) skipLine(normsFile);
  for (int rawScore = 0; rawScore <= maxRawScore; ++rawScore) {
    for (int scale = 1; scale <= primaryScales; ++scale) {
      table[scale][rawScore] = parseInteger(readField(normsFile, normsFieldWidth)).value;
    }
    skipLine(normsFile);
  }
}

std::array<NormsTable, normsBlocks> normsBlocksOf(std::string_view bytes) {
  std::array<NormsTable, normsBlocks> blocks{};
  // Each block as the run reads it: from the start of the file.
  for (int block = 0; block < normsBlocks; ++block) {
    TextReader reader = textReaderOver(bytes);
    readNormsBlock(reader, block, blocks[static_cast<std::size_t>(block)]);
  }
  return blocks;
}
