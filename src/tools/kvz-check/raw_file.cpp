#include "raw_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>

namespace {

struct FileCloser {
  void operator()(std::FILE* stream) const { std::fclose(stream); }
};

// The error of the call that just failed; a read error that set no errno is still an I/O error.
std::error_code lastError() {
  const int number = errno;
  return number != 0 ? std::error_code(number, std::generic_category())
                     : std::make_error_code(std::errc::io_error);
}

}  // namespace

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

// C stdio rather than a stream: a failed read sets errno and ferror, where a file stream either
// throws from its buffer or stops as at the end of the file, depending on the library.
bool opensForReading(const std::filesystem::path& path) {
  const std::unique_ptr<std::FILE, FileCloser> stream(std::fopen(path.c_str(), "rb"));
  return stream != nullptr;
}

std::error_code loadRawFile(const std::filesystem::path& path, RawFile& file) {
  errno = 0;
  const std::unique_ptr<std::FILE, FileCloser> stream(std::fopen(path.c_str(), "rb"));
  if (!stream) return lastError();
  file.bytes.clear();
  errno = 0;
  std::array<char, 4096> buffer{};
  std::size_t received = 0;
  while ((received = std::fread(buffer.data(), 1, buffer.size(), stream.get())) > 0) {
    file.bytes.append(buffer.data(), received);
  }
  if (std::ferror(stream.get()) != 0) return lastError();
  splitRawFile(file);
  return {};
}
