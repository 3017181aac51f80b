/*
 * Reads text one byte at a time through a peek-then-take pair: peekCharacter refills the span and
 * detects the end, and advance moves the position and counts. The public functions loop over these
 * two, so refilling and Ctrl-Z are handled in one place. The end is sticky: once `ended` is set,
 * no later call refills or reads.
 */
#include "platform/text_reader.h"

namespace {

constexpr int noCharacter = -1;  // what peekCharacter gives at the end of text

// The next character (0 to 255) without taking it, or noCharacter at the end of text.
int peekCharacter(TextReader& reader) {
  if (reader.ended) return noCharacter;
  if (reader.at == reader.bytes.size()) {
    if (reader.refill != nullptr) reader.refill(reader);
    // A refill that leaves nothing unread means the physical end.
    if (reader.at == reader.bytes.size()) {
      reader.ended = true;
      return noCharacter;
    }
  }
  const char c = reader.bytes[reader.at];
  if (c == textEndMark) {
    reader.ended = true;
    return noCharacter;
  }
  // Through unsigned char, byte 0xFF gives 255 and cannot be mistaken for noCharacter (-1).
  return static_cast<unsigned char>(c);
}

// Takes the character that peekCharacter showed.
void advance(TextReader& reader, int c) {
  ++reader.at;
  ++reader.offset;
  if (c == textCarriageReturn) {
    ++reader.line;
    reader.column = 1;
  } else {
    ++reader.column;
  }
  if (reader.taken != nullptr) reader.taken(reader);
}

}  // namespace

TextReader textReaderOver(std::string_view bytes) {
  TextReader reader;
  reader.bytes = bytes;
  return reader;
}

Text255 readField(TextReader& reader, int maximum) {
  Text255 field;
  while (field.size() < maximum && !field.full()) {
    const int c = peekCharacter(reader);
    if (c == noCharacter || c == textCarriageReturn) break;
    field.append(static_cast<char>(c));
    advance(reader, c);
  }
  return field;
}

void skipLine(TextReader& reader) {
  for (;;) {
    const int c = peekCharacter(reader);
    if (c == noCharacter) return;
    advance(reader, c);
    if (c == textCarriageReturn) break;
  }
  if (reader.wholeLineEnds) return;
  // This peek may refill, so a CR and its LF are joined even when they arrive in different
  // buffers.
  if (peekCharacter(reader) == textLineFeed) {
    // The LF belongs to the line end: the next line still starts at column 1.
    ++reader.at;
    ++reader.offset;
    if (reader.taken != nullptr) reader.taken(reader);
  }
}

Text255 readTextLine(TextReader& reader, int maximum) {
  const Text255 line = readField(reader, maximum);
  skipLine(reader);
  return line;
}

bool atEndOfText(TextReader& reader) {
  return peekCharacter(reader) == noCharacter;
}

TextPlace placeOf(std::string_view bytes, std::size_t offset) {
  TextPlace place;
  for (std::size_t i = 0; i < offset && i < bytes.size(); ++i) {
    if (bytes[i] == textCarriageReturn) {
      ++place.line;
      place.column = 1;
      if (i + 1 < offset && i + 1 < bytes.size() && bytes[i + 1] == textLineFeed) ++i;
    } else {
      ++place.column;
    }
  }
  return place;
}
