/*
 * Cuts a file's bytes into two separate sets of lines: the test's, which end at a CR with an
 * optional LF and stop at the first Ctrl-Z, and the editor's, which run over the whole file.
 * splitRawFile must run before the lookups, since they read the offsets it stores.
 */
#include "raw_file.h"

#include <algorithm>

std::string_view RawFile::line(std::size_t number) const {
  if (number < 1 || number > lines.size()) return {};
  const RawLine& raw = lines[number - 1];
  return std::string_view(bytes).substr(raw.start, raw.length);
}

std::size_t RawFile::lineStart(std::size_t number) const {
  if (number < 1 || number > lines.size()) return textEnd;
  return lines[number - 1].start;
}

EditorPosition RawFile::positionOf(std::size_t offset) const {
  const auto after = std::upper_bound(editorLineStarts.begin(), editorLineStarts.end(), offset);
  const std::size_t index = static_cast<std::size_t>(after - editorLineStarts.begin()) - 1;
  return {static_cast<int>(index + 1), static_cast<int>(offset - editorLineStarts[index] + 1)};
}

void splitRawFile(RawFile& file) {
  const std::string& bytes = file.bytes;
  file.textEnd = std::min(bytes.find(endOfTextByte), bytes.size());
  file.lines.clear();
  std::size_t position = 0;
  while (position < file.textEnd) {
    std::size_t end = bytes.find(carriageReturn, position);
    if (end == std::string::npos || end > file.textEnd) end = file.textEnd;
    file.lines.push_back({position, end - position});
    position = end;
    if (position < file.textEnd) {
      ++position;  // the CR
      if (position < file.textEnd && bytes[position] == lineFeed) ++position;
    }
  }
  file.editorLineStarts.assign(1, 0);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const bool lineEnd =
        bytes[i] == lineFeed ||
        (bytes[i] == carriageReturn && (i + 1 >= bytes.size() || bytes[i + 1] != lineFeed));
    if (lineEnd) file.editorLineStarts.push_back(i + 1);
  }
}
