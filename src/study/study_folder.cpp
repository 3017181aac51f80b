#include "study/study_folder.h"

#include <algorithm>
#include <limits>

#include "platform/codepage.h"
#include "tools/common/whole_file.h"

namespace {

// The first `count` characters of a UTF-8 text.
std::string firstCharacters(const std::string& text, int count) {
  std::size_t at = 0;
  for (int i = 0; i < count && at < text.size(); ++i) {
    const int length = utf8SequenceLength(static_cast<unsigned char>(text[at]));
    at += static_cast<std::size_t>(length > 0 ? length : 1);
  }
  return text.substr(0, std::min(at, text.size()));
}

}  // namespace

std::optional<int> StudyFolder::configuredItems() const {
  if (!files_.config) return std::nullopt;
  return files_.config->itemCount;
}

void StudyFolder::warn(const std::string& name, int line, int column, std::string message) {
  study_->issues.push_back({folder_ + "/" + name, line, column, false, std::move(message)});
}

void StudyFolder::fail(const std::string& name, int line, int column, std::string message) {
  study_->issues.push_back({folder_ + "/" + name, line, column, true, std::move(message)});
  ++study_->unreadableRuns;
}

std::optional<std::string> bytesOf(const std::string& name) {
  std::string bytes;
  if (!readWholeFile(name, bytes)) return std::nullopt;
  return bytes;
}

std::optional<int> itemCountOf(const RunJournal& journal) {
  const JournalNumber items = journal.summary.start.items;
  if (!items || *items < std::numeric_limits<int>::min() ||
      *items > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(*items);
}

std::string respondentNameOf(const RunJournal& journal) {
  return firstCharacters(journal.summary.surname + " " + journal.summary.firstName,
                         Text30::capacity());
}
