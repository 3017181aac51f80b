// readItemRecord on an arbitrary item file: every record is the next fourteen lines of the
// text, each cut at 80 characters, and empty lines once the text has ended.
#include <cstdint>

#include "fuzz_support.h"
#include "items/item_file.h"
#include "platform/numbers.h"
#include "raw_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t recordLines = itemRecordLines;
  constexpr std::size_t lineWidth = itemLineLength;
  const std::string_view content = fuzz::bytesOf(data, size);
  RawFile raw;
  raw.bytes = std::string(content);
  splitRawFile(raw);

  TextReader file = textReaderOver(content);
  const std::size_t records = raw.lines.size() / recordLines + 2;
  for (std::size_t record = 0; record < records; ++record) {
    const ItemRecord item = readItemRecord(file);
    for (std::size_t line = 1; line <= recordLines; ++line) {
      const std::string_view expected = raw.line(record * recordLines + line).substr(0, lineWidth);
      fuzz::require(item.lines[line].view() == expected, "readItemRecord line");
    }
    const ParsedInteger scale = parseInteger(item.lines[itemScaleLine]);
    const ParsedInteger key = parseInteger(item.lines[itemKeyLine]);
    fuzz::require(scale.errorPosition == 0 || scale.value == 0, "scale of a refused line");
    fuzz::require(key.errorPosition == 0 || key.value == 0, "key of a refused line");
  }
  return 0;
}
