/*
 * Reads a small file of an exactly known size, or creates one, working on bare descriptors. The
 * reader opens first and then looks at the open descriptor with fstat, so the checks and the reads
 * concern the same file even if its name is given to another meanwhile. The outcome is the
 * returned value with its details in the facts, and the bytes stay empty unless that outcome is a
 * whole read.
 */
#include "tools/common/secret_file.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/common/open_uninterrupted.h"

namespace {

bool writeEvery(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

}  // namespace

SecretFile readSecretFile(const std::string& path, std::size_t size, std::string& bytes,
                          SecretFileFacts& facts) {
  facts = {};
  bytes.clear();
  const int descriptor = openUninterrupted(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) {
    facts.error = errno;
    return errno == ENOENT ? SecretFile::missing : SecretFile::unreadable;
  }
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) {
    facts.error = errno;
    ::close(descriptor);
    return SecretFile::unreadable;
  }
  facts.mode = status.st_mode & 07777;
  facts.exposed = (status.st_mode & (S_IRGRP | S_IROTH)) != 0;
  if (!S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return SecretFile::notRegular;
  }
  if (static_cast<std::size_t>(status.st_size) != size) {
    facts.size = static_cast<long long>(status.st_size);
    ::close(descriptor);
    return SecretFile::wrongSize;
  }
  // One byte more than the key, so that a file that grew since fstat shows as of another size.
  bytes.resize(size + 1);
  std::size_t length = 0;
  // With a size of 32 there is room for 33 bytes: an unchanged file gives 32 and then 0, which
  // ends the loop, while a grown one fills all 33 and is refused below.
  while (length < bytes.size()) {
    const ssize_t count = ::read(descriptor, bytes.data() + length, bytes.size() - length);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      facts.error = errno;
      ::close(descriptor);
      bytes.clear();
      return SecretFile::unreadable;
    }
    if (count == 0) break;
    length += static_cast<std::size_t>(count);
  }
  ::close(descriptor);
  bytes.resize(length);
  if (length != size) {
    facts.size = static_cast<long long>(length);
    bytes.clear();
    return SecretFile::wrongSize;
  }
  return SecretFile::read;
}

std::string createSecretFile(const std::string& path, std::string_view bytes) {
  const int descriptor = openUninterrupted(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (descriptor < 0) return ::strerror(errno);
  // The mode given to open is narrowed by the umask only; make sure of 0600 all the same.
  const bool written =
      ::fchmod(descriptor, 0600) == 0 && writeEvery(descriptor, bytes) && ::fsync(descriptor) == 0;
  // Taken before close and unlink, either of which may change errno.
  const int error = errno;
  ::close(descriptor);
  // A file left behind here would make the next O_EXCL creation fail with EEXIST.
  if (!written) {
    ::unlink(path.c_str());
    return ::strerror(error);
  }
  return {};
}
