#include "tools/common/output_files.h"
#include "platform/messages.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>
#include <system_error>

#include "tools/common/open_uninterrupted.h"

namespace {

// A sync that the file system does not support (some network mounts) is skipped.
bool syncedOrUnsupported(int descriptor) {
  return ::fsync(descriptor) == 0 || errno == EINVAL || errno == ENOTSUP;
}

// "FILE: why" for the error number `error`.
std::string faultOf(const std::filesystem::path& file, int error) {
  return file.string() + ": " + ::strerror(error);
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

// A temporary file being written: its real name and the descriptor that made it.
struct OpenTemporary {
  std::filesystem::path name;
  int descriptor;
};

// The temporary files made and not yet put in place or discarded, by the name they were handed
// out under. Exports may write files from several threads.
std::mutex temporariesGuard;
std::map<std::filesystem::path, OpenTemporary> temporaries;

// Eight random hexadecimal digits.
std::string randomPart() {
  unsigned int value = 0;
  if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != sizeof value) {
    static unsigned int counter = 0;
    value = static_cast<unsigned int>(::getpid()) * 2654435761U + ++counter;
  }
  char text[9] = {};
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

// ".NAME.PID.RANDOM.tmp" beside `file`.
std::filesystem::path freshNameBeside(const std::filesystem::path& file) {
  std::error_code ignored;
  const std::filesystem::path absolute = std::filesystem::absolute(file, ignored);
  std::string name = ".";
  name += absolute.filename().string();
  name += '.';
  name += std::to_string(::getpid());
  name += '.';
  name += randomPart();
  name += ".tmp";
  return absolute.parent_path() / name;
}

// Tries that many fresh names before giving up (each is taken only by a planted file).
constexpr int nameAttempts = 64;

// Makes a new file beside `file`; its descriptor and real name, or a descriptor of -1 with
// errno set.
OpenTemporary createBeside(const std::filesystem::path& file) {
  for (int attempt = 0; attempt < nameAttempts; ++attempt) {
    const std::filesystem::path name = freshNameBeside(file);
    const int descriptor =
        openUninterrupted(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (descriptor >= 0) return {name, descriptor};
    if (errno != EEXIST) return {{}, -1};
  }
  errno = EEXIST;
  return {{}, -1};
}

// Takes the temporary handed out as `handed` out of the table; false when there is none.
bool takeTemporary(const std::filesystem::path& handed, OpenTemporary& taken) {
  const std::lock_guard<std::mutex> guard(temporariesGuard);
  const auto found = temporaries.find(handed);
  if (found == temporaries.end()) return false;
  taken = found->second;
  temporaries.erase(found);
  return true;
}

void removeTemporary(const OpenTemporary& temporary) {
  ::close(temporary.descriptor);
  ::unlink(temporary.name.c_str());
}

}  // namespace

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
  const std::filesystem::path temporary = temporaryBeside(target);
  OpenTemporary made;
  {
    const std::lock_guard<std::mutex> guard(temporariesGuard);
    const auto found = temporaries.find(temporary);
    if (found == temporaries.end()) return faultOf(target, errno);
    made = found->second;
  }
  if (!writeEvery(made.descriptor, bytes)) {
    const int error = errno;
    discardTemporary(temporary);
    return faultOf(target, error);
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
  const OpenTemporary made = createBeside(file);
  if (made.descriptor < 0) return {};
  // The descriptor's own name opens the very file made; without /proc the name made is used.
  std::filesystem::path handed = "/proc/self/fd/" + std::to_string(made.descriptor);
  struct stat byDescriptor = {};
  struct stat byHanded = {};
  if (::fstat(made.descriptor, &byDescriptor) != 0 || ::stat(handed.c_str(), &byHanded) != 0 ||
      byDescriptor.st_ino != byHanded.st_ino || byDescriptor.st_dev != byHanded.st_dev) {
    handed = made.name;
  }
  const std::lock_guard<std::mutex> guard(temporariesGuard);
  temporaries[handed] = made;
  return handed;
}

std::string putInPlace(const std::filesystem::path& temporary, const std::filesystem::path& file) {
  OpenTemporary made;
  if (!takeTemporary(temporary, made)) return faultOf(file, ENOENT);
  // The content is made durable before it takes the name, so that a power loss leaves either
  // the file that was there or the whole new one; a file that cannot be synced keeps the old.
  if (!syncedOrUnsupported(made.descriptor)) {
    const int error = errno;
    removeTemporary(made);
    return faultOf(file, error);
  }
  if (::close(made.descriptor) != 0 && errno != EINTR) {
    const int error = errno;
    ::unlink(made.name.c_str());
    return faultOf(file, error);
  }
  // A link at the final name is replaced, not followed.
  if (::rename(made.name.c_str(), file.c_str()) != 0) {
    const int error = errno;
    ::unlink(made.name.c_str());
    return faultOf(file, error);
  }
  return syncFolderOf(file);
}

std::string moveIntoPlace(const std::filesystem::path& written, const std::filesystem::path& file) {
  const int descriptor = openUninterrupted(written.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return ::strerror(errno);
  const bool synced = syncedOrUnsupported(descriptor);
  const int syncError = errno;
  ::close(descriptor);
  if (!synced) return ::strerror(syncError);
  if (::rename(written.c_str(), file.c_str()) != 0) return ::strerror(errno);
  return syncFolderOf(file);
}

void discardTemporary(const std::filesystem::path& temporary) {
  OpenTemporary made;
  if (takeTemporary(temporary, made)) removeTemporary(made);
}

std::filesystem::path privateFolderBeside(const std::filesystem::path& file) {
  for (int attempt = 0; attempt < nameAttempts; ++attempt) {
    const std::filesystem::path name = freshNameBeside(file);
    if (::mkdir(name.c_str(), 0700) == 0) return name;
    if (errno != EEXIST) return {};
  }
  return {};
}

OutputFolderLock::OutputFolderLock(OutputFolderLock&& other) noexcept
    : descriptors(std::move(other.descriptors)) {
  other.descriptors.clear();
}

OutputFolderLock::~OutputFolderLock() {
  for (const int descriptor : descriptors) ::close(descriptor);  // which ends its lock
}

std::string lockOutputFolders(std::vector<std::filesystem::path> folders, std::string_view program,
                              OutputFolderLock& lock) {
  for (std::filesystem::path& folder : folders) {
    std::error_code ignored;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(folder, ignored);
    if (!canonical.empty()) folder = canonical;
  }
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  bool told = false;
  for (const std::filesystem::path& folder : folders) {
    const int descriptor = openUninterrupted(folder.c_str(), O_RDONLY | O_DIRECTORY);
    // A folder that may be written but not read cannot be opened to be locked: it is written
    // without the lock.
    if (descriptor < 0 && errno == EACCES) continue;
    if (descriptor < 0) return faultOf(folder, errno);
    lock.descriptors.push_back(descriptor);
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) continue;
    if (errno != EWOULDBLOCK) return faultOf(folder, errno);
    if (!told) {
      std::cerr << program << ": "
                << filled(translated("{1}: another export is writing into this folder; waiting "
                                     "for it to end"),
                          {folder.string()})
                << std::endl;
      told = true;
    }
    int locked = -1;
    do {
      locked = ::flock(descriptor, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) return faultOf(folder, errno);
  }
  return {};
}
