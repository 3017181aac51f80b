/*
 * Makes a temporary folder for a test, works on the files in it by name and removes it at the end.
 * The constructor sets path_ only once the folder exists, and every other method builds on that
 * path. Failures of the file operations are mostly reported as test failures instead of
 * exceptions, so the test goes on after them. Entered changes the working folder of the whole
 * process, so its guard must end before the workspace does.
 */
#include "support/workspace.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kvztest {

namespace fs = std::filesystem;

namespace {

// An empty TMPDIR counts as unset; otherwise the folder would be made directly under "/".
std::string temporaryRoot() {
  const char* root = std::getenv("TMPDIR");
  return root != nullptr && *root != '\0' ? root : "/tmp";
}

}  // namespace

Workspace::Workspace() {
  // mkdtemp writes the final name over the X's, so it needs a string it may change.
  std::string pattern = temporaryRoot() + "/kvz-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp " << pattern << ": " << std::strerror(errno);
    return;
  }
  path_ = pattern;
}

Workspace::~Workspace() {
  // An empty path_ means that the constructor made no folder, so there is nothing to remove.
  if (path_.empty()) return;
  std::error_code error;
  // Give write permission back first, so that read-only parts can be removed too.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
  // The iterator gives a folder before it opens it, so a folder without permissions gets them back
  // in time to be entered.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path_, error)) {
    // Setting permissions follows links, so a link would pass the change on to a target that may
    // lie outside the workspace.
    if (!entry.is_symlink())
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
  }
  fs::remove_all(path_, error);
}

std::string Workspace::pathOf(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

void Workspace::write(std::string_view name, std::string_view bytes) const {
  std::ofstream file(pathOf(name), std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  // Checked after close, so one test covers a failed open, a failed write and a failed final
  // flush.
  if (!file) ADD_FAILURE() << "cannot write " << pathOf(name);
}

void Workspace::write(const Files& files) const {
  for (const auto& [name, bytes] : files) write(name, bytes);
}

void Workspace::copyFilesOf(const std::string& folder) const {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    // copy_file does not copy folders, so a subfolder in `folder` fails the test.
    fs::copy_file(entry.path(), pathOf(entry.path().filename().string()),
                  fs::copy_options::overwrite_existing, error);
    // Leaves at the first failure, because the next successful copy would clear `error`. A folder
    // that cannot be opened skips the loop and is reported below as well.
    if (error) break;
  }
  if (error) ADD_FAILURE() << "cannot copy the files of " << folder << ": " << error.message();
}

std::string Workspace::read(std::string_view name) const {
  std::ifstream file(pathOf(name), std::ios::binary);
  if (!file) {
    ADD_FAILURE() << "cannot read " << pathOf(name);
    return {};
  }
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

bool Workspace::exists(std::string_view name) const {
  std::error_code error;
  // The link itself is looked at, not its target, so a dangling link exists.
  return fs::symlink_status(pathOf(name), error).type() != fs::file_type::not_found && !error;
}

void Workspace::remove(std::string_view name) const {
  std::error_code error;
  // fs::remove gives false for a missing file without setting an error, so removing what is not
  // there fails the test too.
  if (!fs::remove(pathOf(name), error)) ADD_FAILURE() << "cannot remove " << pathOf(name);
}

std::vector<std::string> Workspace::files() const {
  std::vector<std::string> names;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(path_, error)) {
    names.push_back(entry.path().filename().string());
  }
  // The order of a directory iteration is unspecified; sorting lets tests compare the list
  // directly.
  std::sort(names.begin(), names.end());
  return names;
}

void Workspace::makeReadOnly(std::string_view name) const {
  std::error_code error;
  fs::permissions(pathOf(name),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove, error);
  if (error) ADD_FAILURE() << "cannot make " << pathOf(name) << " read-only: " << error.message();
}

void Workspace::makeDirectory(std::string_view name) const {
  if (mkdir(pathOf(name).c_str(), 0700) != 0) {
    ADD_FAILURE() << "mkdir " << pathOf(name) << ": " << std::strerror(errno);
  }
}

Workspace::Entered::Entered(const std::string& folder) {
  std::error_code error;
  // Must come before the change of folder, since the destructor returns to this path.
  previous_ = fs::current_path(error).string();
  fs::current_path(folder, error);
  if (error) ADD_FAILURE() << "cannot enter " << folder << ": " << error.message();
}

Workspace::Entered::~Entered() {
  std::error_code error;
  fs::current_path(previous_, error);
}

}  // namespace kvztest
