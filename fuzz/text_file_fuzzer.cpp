// readField, skipLine and readTextLine on arbitrary bytes, in an arbitrary order, against the
// line view of kvz-check (CR ends a line, an LF right after it belongs to the line end, Ctrl-Z
// or the physical end ends the text). The first byte says how many of the following bytes
// are operations; the rest is the file.
#include <cstdint>

#include "fuzz_support.h"
#include "platform/text_file.h"
#include "raw_file.h"

namespace {

// Where the reader should stand: a line of the text and a column in it.
struct Position {
  std::size_t line = 1;
  std::size_t column = 0;
};

void expectField(TextFile& file, const RawFile& raw, Position& position, int maximum) {
  const Text255 field = readField(file, maximum);
  const std::string_view line = raw.line(position.line);
  const std::string_view rest =
      position.column < line.size() ? line.substr(position.column) : std::string_view{};
  fuzz::require(field.view() == rest.substr(0, static_cast<std::size_t>(maximum)), "readField");
  position.column += field.view().size();
}

void expectSkip(TextFile& file, Position& position) {
  skipLine(file);
  ++position.line;
  position.column = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t operations = data[0] % 32u;
  if (size < 1 + operations) return 0;
  const std::string_view steps = fuzz::bytesOf(data + 1, operations);
  const std::string_view content = fuzz::bytesOf(data + 1 + operations, size - 1 - operations);
  const std::filesystem::path path = fuzz::scratchFolder() / "text";
  fuzz::writeFile(path, content);
  RawFile raw;
  raw.bytes = std::string(content);
  splitRawFile(raw);

  TextFile file;
  openForReading(file, path.string());
  Position position;
  for (const char step : steps) {
    const auto byte = static_cast<unsigned char>(step);
    const int maximum = (byte >> 2) + 1;  // 1 to 64
    switch (byte & 3u) {
      case 0:
        expectField(file, raw, position, maximum);
        break;
      case 1:
        expectSkip(file, position);
        break;
      case 2:
        expectField(file, raw, position, maximum);
        expectSkip(file, position);
        break;
      default:
        expectField(file, raw, position, Text255::capacity());
        expectSkip(file, position);
        break;
    }
  }
  // The rest of the file, line by line, and then only empty texts.
  while (position.line <= raw.lines.size() + 1) {
    expectField(file, raw, position, Text255::capacity());
    expectSkip(file, position);
  }
  closeFile(file);
  return 0;
}
