#include "tools/common/output_files.h"
#include "platform/messages.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <system_error>

#include "tools/common/open_uninterrupted.h"

namespace {

// A sync that the file system does not support (some network mounts) is skipped.
bool syncedOrUnsupported(int descriptor) {
  return ::fsync(descriptor) == 0 || errno == EINVAL || errno == ENOTSUP;
}

bool writeEvery(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      if (count == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

// "FILE: why" for the error number `error`.
std::string faultOf(const std::filesystem::path& file, int error) {
  return file.string() + ": " + ::strerror(error);
}

// Makes the content of the file at `path` durable; 0, else the error number.
int syncFile(const std::filesystem::path& path) {
  const int descriptor = openUninterrupted(path.c_str(), O_RDONLY);
  if (descriptor < 0) return errno;
  const int error = syncedOrUnsupported(descriptor) ? 0 : errno;
  ::close(descriptor);
  return error;
}

// Makes the names in `file`'s folder durable, so that a file renamed into place stays there
// after a power loss; "" on success, else why not. A folder that may be written but not read
// cannot be opened to be synced: its names stay as durable as the file system makes them.
std::string syncFolderOf(const std::filesystem::path& file) {
  std::filesystem::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  const int descriptor = openUninterrupted(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (descriptor < 0) return errno == EACCES ? std::string() : faultOf(folder, errno);
  const bool synced = syncedOrUnsupported(descriptor);
  const int error = errno;
  ::close(descriptor);
  return synced ? std::string() : faultOf(folder, error);
}

}  // namespace

std::string prepareExportFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return folder.string() + ": " + error.message();
  if (!std::filesystem::is_directory(folder, error))
    return folder.string() + ": " + translated("not a folder");
  return {};
}

std::string writeExportFile(const std::filesystem::path& folder, const std::string& name,
                            std::string_view bytes) {
  const std::filesystem::path target = folder / name;
  const std::filesystem::path temporary = folder / ("." + name + ".tmp");
  const int descriptor = openUninterrupted(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (descriptor < 0) return target.string() + ": " + translated("cannot be written");
  const bool written = writeEvery(descriptor, bytes);
  const bool closed = ::close(descriptor) == 0 || errno == EINTR;
  if (!written || !closed) {
    discardTemporary(temporary);
    return target.string() + ": " + translated("cannot be written");
  }
  return putInPlace(temporary, target);
}

std::string checkOutputFile(const std::filesystem::path& file) {
  std::error_code error;
  if (file.filename().empty() || std::filesystem::is_directory(file, error)) {
    return file.string() + ": " + translated("is a folder");
  }
  const std::filesystem::path folder = std::filesystem::absolute(file, error).parent_path();
  if (error || !std::filesystem::is_directory(folder, error)) {
    return file.string() + ": " + filled(translated("No such directory {1}"), {folder.string()});
  }
  return {};
}

std::filesystem::path temporaryBeside(const std::filesystem::path& file) {
  const std::filesystem::path absolute = std::filesystem::absolute(file);
  std::string name = ".";
  name += absolute.filename().string();
  name += ".tmp";
  return absolute.parent_path() / name;
}

std::string putInPlace(const std::filesystem::path& temporary, const std::filesystem::path& file) {
  // The content is made durable before it takes the name, so that a power loss leaves either
  // the file that was there or the whole new one; a file that cannot be synced keeps the old.
  if (const int error = syncFile(temporary); error != 0) {
    discardTemporary(temporary);
    return faultOf(file, error);
  }
  std::error_code error;
  std::filesystem::rename(temporary, file, error);
  if (error) {
    discardTemporary(temporary);
    return file.string() + ": " + error.message();
  }
  return syncFolderOf(file);
}

void discardTemporary(const std::filesystem::path& temporary) {
  std::error_code ignored;
  std::filesystem::remove(temporary, ignored);
}
