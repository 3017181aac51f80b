// readField, skipLine and readTextLine on arbitrary bytes, in an arbitrary order, against the
// line view of kvz-check (CR ends a line, an LF right after it belongs to the line end, Ctrl-Z
// or the end of the bytes ends the text). The first byte says how many of the following bytes
// are operations and how the text is handed over: whole, or in pieces of 1 to 7 bytes through
// the reader's refill as the run hands it its buffer; the rest is the text. The reader's place
// must be where the line view puts it.
#include <cstdint>

#include "fuzz_support.h"
#include "platform/text_reader.h"
#include "raw_file.h"

namespace {

// Where the reader should stand: a line of the text and a column in it.
struct Position {
  std::size_t line = 1;
  std::size_t column = 0;
};

// The text in pieces: what the refill hands out next.
struct Pieces {
  std::string_view rest;
  std::size_t size = 1;
};

void nextPiece(TextReader& reader) {
  Pieces& pieces = *static_cast<Pieces*>(reader.source);
  reader.bytes = pieces.rest.substr(0, pieces.size);
  reader.at = 0;
  pieces.rest.remove_prefix(reader.bytes.size());
}

void expectPlace(const TextReader& reader, const RawFile& raw, const Position& position) {
  if (position.line > raw.lines.size()) return;  // past the text the place stays put
  fuzz::require(reader.line == static_cast<int>(position.line), "reader's line");
  fuzz::require(reader.column == static_cast<int>(position.column) + 1, "reader's column");
}

void expectField(TextReader& reader, const RawFile& raw, Position& position, int maximum) {
  const Text255 field = readField(reader, maximum);
  const std::string_view line = raw.line(position.line);
  const std::string_view rest =
      position.column < line.size() ? line.substr(position.column) : std::string_view{};
  fuzz::require(field.view() == rest.substr(0, static_cast<std::size_t>(maximum)), "readField");
  position.column += field.view().size();
  expectPlace(reader, raw, position);
}

void expectSkip(TextReader& reader, const RawFile& raw, Position& position) {
  skipLine(reader);
  ++position.line;
  position.column = 0;
  expectPlace(reader, raw, position);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t operations = data[0] % 32u;
  const std::size_t pieceSize = data[0] / 32u;  // 0: the whole text at once
  if (size < 1 + operations) return 0;
  const std::string_view steps = fuzz::bytesOf(data + 1, operations);
  const std::string_view content = fuzz::bytesOf(data + 1 + operations, size - 1 - operations);
  RawFile raw;
  raw.bytes = std::string(content);
  splitRawFile(raw);

  Pieces pieces{content, pieceSize};
  TextReader reader = textReaderOver(content);
  if (pieceSize > 0) {
    reader = textReaderOver({});
    reader.refill = nextPiece;
    reader.source = &pieces;
  }
  Position position;
  for (const char step : steps) {
    const auto byte = static_cast<unsigned char>(step);
    const int maximum = (byte >> 2) + 1;  // 1 to 64
    switch (byte & 3u) {
      case 0:
        expectField(reader, raw, position, maximum);
        break;
      case 1:
        expectSkip(reader, raw, position);
        break;
      case 2:
        expectField(reader, raw, position, maximum);
        expectSkip(reader, raw, position);
        break;
      default:
        expectField(reader, raw, position, Text255::capacity());
        expectSkip(reader, raw, position);
        break;
    }
  }
  // The rest of the text, line by line, and then only empty texts.
  while (position.line <= raw.lines.size() + 1) {
    expectField(reader, raw, position, Text255::capacity());
    expectSkip(reader, raw, position);
  }
  fuzz::require(atEndOfText(reader), "the end of text");
  return 0;
}
