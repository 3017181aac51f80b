// The rules by which kvz reads its text files, over bytes: a CR ends a line and an LF right
// after it belongs to the line end; an LF anywhere else is an ordinary character; a Ctrl-Z
// byte or the end of the bytes ends the text. Reading at the end of text is no error: it
// gives empty texts. Every reader of a kvz file (items, norms, kvz.cfg, instructions) reads
// through these rules, the run as the tools.
//
// The reader holds a span of bytes. For a whole text that is all; the run's files hand it
// their buffer and a `refill` that gives the next bytes when it has taken all it holds, so
// the rules are the same however the bytes arrive. The reader itself makes no system call and
// ends nothing: a source that can fail (the run's file) fails in its own refill.
//
//   TextReader reader = textReaderOver(bytes);
//   const Text80 line = readTextLine(reader, 80);   // then reader.line is 2
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/text.h"

struct TextReader;

// Gives the reader its next bytes: sets `bytes` to them and `at` to 0, or `bytes` to an empty
// span at the physical end.
using TextRefill = void (*)(TextReader& reader);
// Called right after the reader took its one held byte, for a source that must know at once
// (the standard input stream, shared with typed replies).
using TextTaken = void (*)(TextReader& reader);

inline constexpr char textCarriageReturn = '\r';
inline constexpr char textLineFeed = '\n';
inline constexpr char textEndMark = 0x1A;  // Ctrl-Z: nothing at or after it is read

struct TextReader {
  std::string_view bytes;       // the bytes at hand
  std::size_t at = 0;           // the next unread byte of `bytes`
  TextRefill refill = nullptr;  // where more bytes come from; none for a whole text
  TextTaken taken = nullptr;    // told of each byte taken; none for most sources
  void* source = nullptr;       // what `refill` and `taken` work on
  bool ended = false;           // a Ctrl-Z or the end of the bytes reached
  // The source gives every line end as one CR (the standard input stream): no LF is looked
  // for after it, which would wait for the next typed line.
  bool wholeLineEnds = false;
  int line = 1;            // where the next character stands: the line as these rules count it,
  int column = 1;          // and the byte in it, both 1-based
  std::size_t offset = 0;  // bytes taken since the start
};

// A reader of the whole text `bytes`.
TextReader textReaderOver(std::string_view bytes);

// Up to `maximum` characters, stopping before a CR or the end of text.
Text255 readField(TextReader& reader, int maximum);

// Moves past the next line end (CR, and an LF right after it).
void skipLine(TextReader& reader);

// readField then skipLine: the rest of a longer line is dropped.
Text255 readTextLine(TextReader& reader, int maximum);

// Whether the text has ended (a Ctrl-Z or the end of the bytes is next).
bool atEndOfText(TextReader& reader);

// Where byte `offset` of `bytes` stands by these rules (line and column, 1-based), for a
// message about a place found apart from the reader, such as where a read stopped.
struct TextPlace {
  int line = 1;
  int column = 1;
};
TextPlace placeOf(std::string_view bytes, std::size_t offset);
