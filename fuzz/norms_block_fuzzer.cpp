// readNormsBlock on an arbitrary norms file: every entry is parseInteger of its four columns
// of its row, and 0 where the row or the field is missing. The first byte chooses the block.
#include <cstdint>

#include "fuzz_support.h"
#include "platform/numbers.h"
#include "raw_file.h"
#include "results/norms_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int block = data[0] % normsBlocks;
  const std::string_view content = fuzz::bytesOf(data + 1, size - 1);
  RawFile raw;
  raw.bytes = std::string(content);
  splitRawFile(raw);

  NormsTable table{};
  TextReader file = textReaderOver(content);
  readNormsBlock(file, block, table);
  fuzz::require(normsBlocksOf(content)[static_cast<std::size_t>(block)] == table,
                "the block among the ten");
  for (int rawScore = 0; rawScore <= maxRawScore; ++rawScore) {
    const std::string_view row =
        raw.line(static_cast<std::size_t>(block * normsBlockLines + rawScore + 1));
    for (int scale = 1; scale <= primaryScales; ++scale) {
      const std::size_t start = static_cast<std::size_t>(scale - 1) * normsFieldWidth;
      const std::string_view field =
          start < row.size() ? row.substr(start, normsFieldWidth) : std::string_view{};
      fuzz::require(table[scale][rawScore] == parseInteger(field).value, "norms entry");
    }
  }
  return 0;
}
