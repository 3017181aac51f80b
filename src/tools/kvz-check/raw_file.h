// A text file's bytes as they lie on disk, with the lines the test reads from them and the
// lines an editor shows, so that a fault can be reported where its author will look for it.
//
// Only the checker's diagnostics use this view. The values the test reads always come from
// the test's own byte readers over the same bytes (src/platform/text_reader.h and the readers
// built on it).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char carriageReturn = '\r';
inline constexpr char lineFeed = '\n';
inline constexpr char endOfTextByte = 0x1A;  // Ctrl-Z

// One line as the test reads it: from its first character up to the CR that ends it, or up
// to the end of text.
struct RawLine {
  std::size_t start = 0;   // offset of its first character
  std::size_t length = 0;  // characters before the line end
};

struct EditorPosition {
  int line = 1;    // 1-based; LF, CR LF and a lone CR each end a line
  int column = 1;  // 1-based byte column
};

struct RawFile {
  std::string bytes;                          // the whole file
  std::size_t textEnd = 0;                    // offset of the first Ctrl-Z, else the size
  std::vector<RawLine> lines;                 // the lines of the text, as the test counts them
  std::vector<std::size_t> editorLineStarts;  // offsets where editor lines begin

  // Line `number` (1-based) as the test reads it; empty beyond the text.
  std::string_view line(std::size_t number) const;
  // Where the test's line `number` (1-based) begins; the end of text beyond the text.
  std::size_t lineStart(std::size_t number) const;
  EditorPosition positionOf(std::size_t offset) const;
};

// Builds the line views of `file.bytes`.
void splitRawFile(RawFile& file);
