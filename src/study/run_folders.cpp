/*
 * Tells folders that hold runs from those that do not, by file names alone: no file is opened. The
 * search beneath a folder and the refusal message both rest on the same test, holdsRunFiles. File
 * system errors do not throw here; they end a listing early, with what was found so far.
 */
#include "study/run_folders.h"
#include "platform/messages.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "record/journal_layout.h"
#include "record/result_file_name.h"
#include "start/configuration_file.h"

namespace {

bool isRunFileName(const std::string& name) {
  if (name == configurationFileName) return true;
  for (const std::string_view extension :
       {answerFileExtension, rawScoreFileExtension, normScoreFileExtension, timeFileExtension,
        journalFileExtension}) {
    if (extensionAt(name, extension)) return true;
  }
  return false;
}

}  // namespace

// A folder that cannot be listed counts as holding nothing. A subfolder named like a run's file
// does not count either.
bool holdsRunFiles(const std::filesystem::path& folder) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code typeError;
    if (!it->is_directory(typeError) && isRunFileName(it->path().filename().string())) {
      return true;
    }
  }
  return false;
}

std::vector<std::filesystem::path> runFoldersBeneath(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> found;
  std::error_code error;
  std::filesystem::recursive_directory_iterator it(
      folder, std::filesystem::directory_options::skip_permission_denied, error);
  for (const std::filesystem::recursive_directory_iterator end; !error && it != end;
       it.increment(error)) {
    std::error_code typeError;
    // is_directory follows links, so a link to a folder has to be ruled out separately.
    if (it->is_directory(typeError) && !it->is_symlink(typeError) && holdsRunFiles(it->path())) {
      found.push_back(it->path());
    }
  }
  // The walk does not yield `folder` itself, so it is put in front after the sorting.
  std::sort(found.begin(), found.end());
  if (holdsRunFiles(folder)) found.insert(found.begin(), folder);
  return found;
}

std::string notRunFolderMessage(const std::filesystem::path& folder, const std::string& given,
                                const std::string& recursiveOption, const PathNaming& naming) {
  if (holdsRunFiles(folder)) return {};
  const auto named = [&](const std::filesystem::path& path, const std::string& text) {
    return naming ? naming(path, text) : text;
  };
  std::string message =
      named(folder, given) + ": " + translated("neither kvz.cfg nor a run's file in this folder");
  const std::vector<std::filesystem::path> beneath = runFoldersBeneath(folder);
  if (!beneath.empty()) {
    // The path is rebuilt on what the user typed: with `given` "data" for /srv/data,
    // /srv/data/a/st1 is shown as data/a/st1. `folder` itself failed the test above, so the front
    // entry lies beneath it.
    const std::filesystem::path first =
        std::filesystem::path(given) / beneath.front().lexically_relative(folder);
    message += "; ";
    message += filled(
        translatedCount(
            "{1} folder beneath it holds them ({2}): give them, or {3} to take every one",
            "{1} folders beneath it hold them ({2}, ...): give them, or {3} to take "
            "every one",
            beneath.size()),
        {std::to_string(beneath.size()), named(beneath.front(), first.string()), recursiveOption});
  }
  return message;
}
