/*
 * Turns what goes wrong with a run's files into issues of the study being collected, and derives a
 * few values from a folder's configuration and a run's journal. A run's file is first checked for
 * being a link out of the folder, then read whole. A failed read becomes an error that also raises
 * the study's count of unreadable runs. Issues go to whichever study `study_` points at when the
 * fault is found, so `collectInto` decides where they land.
 */
#include "study/study_folder.h"
#include "platform/messages.h"

#include <algorithm>
#include <limits>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/codepage.h"
#include "platform/numbers.h"
#include "platform/text_reader.h"
#include "record/result_file_name.h"
#include "study/questionnaire_files.h"
#include "tools/common/whole_file.h"

namespace {

// The first `count` characters of a UTF-8 text.
std::string firstCharacters(const std::string& text, int count) {
  std::size_t at = 0;
  for (int i = 0; i < count && at < text.size(); ++i) {
    const int length = utf8SequenceLength(static_cast<unsigned char>(text[at]));
    // A byte that starts no sequence counts as one character, so the loop moves on through bad
    // UTF-8 too. For "Zoë" and a count of 3, `at` goes 1, 2, 4.
    at += static_cast<std::size_t>(length > 0 ? length : 1);
  }
  return text.substr(0, std::min(at, text.size()));
}

}  // namespace

std::optional<int> StudyFolder::configuredItems() const {
  if (!files_.config) return std::nullopt;
  return files_.config->itemCount;
}

std::string StudyFolder::pathOf(const std::string& name) const {
  return pathIn(folder_, name);
}

void StudyFolder::warn(const std::string& name, int line, int column, std::string message,
                       std::string withoutPlaces) {
  // Filled by position: the two `false` are `error` and `unreadable`, so the order of StudyIssue's
  // fields matters here.
  study_->issues.push_back({pathOf(name), line, column, false, std::move(message), false, folder_,
                            std::move(withoutPlaces)});
}

void StudyFolder::fail(const std::string& name, int line, int column, std::string message) {
  study_->issues.push_back(
      {pathOf(name), line, column, true, std::move(message), false, folder_, {}});
  // Rises with each call, so a run left out must be failed only once.
  ++study_->unreadableRuns;
}

void StudyFolder::warnUnreadable(const std::string& name, int line, int column,
                                 std::string message) {
  study_->issues.push_back(
      {pathOf(name), line, column, false, std::move(message), true, folder_, {}});
}

namespace {

// A warning when the run's file `name` is a symbolic link that leads out of the folder.
void warnLinkOut(StudyFolder& folder, const std::string& name, std::string_view role) {
  const std::filesystem::path path = folder.pathOf(name);
  std::error_code error;
  // `symlink_status` looks at the link itself; a missing file is no link and is left for the read
  // to report.
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) return;
  const std::filesystem::path target = std::filesystem::canonical(path, error);
  // A link whose target cannot be resolved gets no warning here. Only the direct parent is
  // compared, so a target in a subfolder counts as outside as well.
  if (error || target.parent_path() == std::filesystem::path(folder.folder())) return;
  const std::string_view shownRole = translated(role);
  folder.warn(name, 0, 0,
              filled(translated("the run's {1} is a symbolic link to {2}, outside its folder: "
                                "it may be another folder's run"),
                     {shownRole, target.string()}),
              filled(translated("the run's {1} is a symbolic link to a file outside its folder: "
                                "it may be another folder's run"),
                     {shownRole}));
}

}  // namespace

bool readRunFile(StudyFolder& folder, const std::string& name, std::string_view role,
                 std::string& bytes) {
  warnLinkOut(folder, name, role);
  WholeFileFault fault;
  if (readWholeFile(folder.pathOf(name), bytes, fault, resultFileBound)) return true;
  failUnreadable(folder, name, role, bytes, fault);
  return false;
}

void failUnreadable(StudyFolder& folder, const std::string& name, std::string_view role,
                    const std::string& bytes, const WholeFileFault& fault) {
  const std::string_view shownRole = translated(role);
  // Returns before `unreadable` is set, which keeps a missing file apart from one that is there
  // but fails.
  if (fault.error == ENOENT) {
    folder.fail(name, 0, 0,
                filled(translated("the run's {1} is missing; the run is left out"), {shownRole}));
    return;
  }
  int line = 0;
  int column = 0;
  if (fault.opened && fault.error != EISDIR) {
    const TextPlace place = placeOf(bytes, fault.readBefore);
    line = place.line;
    column = place.column;
  }
  folder.fail(name, line, column,
              filled(translated("the run's {1} {2}; the run is left out"),
                     {shownRole, wholeFileFaultText(fault)}));
  // `fail` has just added this issue as the last one; nothing may be added in between.
  folder.study().issues.back().unreadable = true;
}

std::optional<int> itemCountOf(const RunJournal& journal) {
  const JournalNumber items = journal.summary.start.items;
  // Checked before the cast, so a count of 3000000000 gives nothing instead of a wrapped number.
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
