/*
 * Gathers bytes in memory, writes them in large pieces to a file that has no name, and gives them
 * back in order or by offset. The first fault is kept, and from then on writing and reading in
 * order do nothing, so a caller may look at it once after many calls. Writing and reading in order
 * share the descriptor's one position, which is why a rewind belongs between them. Reading by
 * offset leaves that position alone but sees only what has left the buffer.
 */
#include "tools/common/spool_file.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <random>

#include "tools/common/open_uninterrupted.h"

namespace {

// Bytes are written in pieces of about this size.
constexpr std::size_t writeSize = std::size_t{1} << 20;

// A file without a name where the file system makes one, else one of a unique name, removed
// as soon as it is open; -1 with errno set.
int openNameless(const std::filesystem::path& folder) {
  const int descriptor = openUninterrupted(folder.c_str(), O_RDWR | O_TMPFILE, 0600);
  // These three errors mean that no nameless file can be made here, so a named one is tried.
  // Another error, such as EACCES, is returned as it is.
  if (descriptor >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
    return descriptor;
  }
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path name =
        folder / (".kvz-spool-" + std::to_string(random()) + std::to_string(random()) + ".tmp");
    const int named = openUninterrupted(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (named >= 0) {
      ::unlink(name.c_str());
      return named;
    }
    // Only a name already taken is worth another try with new random numbers; after the last one
    // errno is still EEXIST.
    if (errno != EEXIST) return -1;
  }
  return -1;
}

}  // namespace

SpoolFile::SpoolFile(const std::filesystem::path& folder)
    : folder_(folder.empty() ? std::filesystem::path(".") : folder) {
  descriptor_ = openNameless(folder_);
  if (descriptor_ < 0) fail();
}

SpoolFile::~SpoolFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::string SpoolFile::faultOf(int error) const {
  return folder_.string() + ": " + ::strerror(error);
}

void SpoolFile::fail() {
  if (fault_.empty()) fault_ = faultOf(errno);
}

void SpoolFile::flush() {
  writeOut(buffer_);
  buffer_.clear();
}

void SpoolFile::writeOut(std::string_view bytes) {
  while (fault_.empty() && !bytes.empty()) {
    const ssize_t count = ::write(descriptor_, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      // A write that took nothing sets no errno, so fail() would otherwise report the number of
      // some earlier call.
      if (count == 0) errno = ENOSPC;
      fail();
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
}

void SpoolFile::write(std::string_view bytes) {
  if (!fault_.empty()) return;
  // A large piece goes out as it is, not through the buffer.
  if (buffer_.size() + bytes.size() >= writeSize) {
    // What is buffered belongs before this piece in the file, so it goes out first. With 1,000,000
    // bytes buffered and a piece of 100,000, the sum passes 1,048,576: the buffer is written and
    // the piece starts the next one.
    flush();
    if (bytes.size() >= writeSize) {
      writeOut(bytes);
      return;
    }
  }
  buffer_.append(bytes);
}

void SpoolFile::rewind() {
  flush();
  if (fault_.empty() && ::lseek(descriptor_, 0, SEEK_SET) != 0) fail();
}

std::size_t SpoolFile::read(char* into, std::size_t size) {
  while (fault_.empty()) {
    const ssize_t count = ::read(descriptor_, into, size);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      fail();
      break;
    }
    return static_cast<std::size_t>(count);
  }
  return 0;
}

void SpoolFile::copyTo(std::ostream& out) {
  rewind();
  std::string piece(std::size_t{1} << 20, '\0');
  while (const std::size_t count = read(piece.data(), piece.size())) {
    out.write(piece.data(), static_cast<std::streamsize>(count));
  }
}

void SpoolFile::copyTo(std::ostream& out, std::uint64_t from, std::uint64_t to) {
  flush();
  std::string piece(std::size_t{1} << 20, '\0');
  while (fault_.empty() && from < to) {
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), to - from));
    // Read by offset, so the position stays where writing stopped and more can be written after
    // this copy.
    if (const int error = readAt(from, piece.data(), size)) {
      fault_ = faultOf(error);
      break;
    }
    out.write(piece.data(), static_cast<std::streamsize>(size));
    from += size;
  }
}

int SpoolFile::readAt(std::uint64_t offset, char* into, std::size_t size) const {
  if (descriptor_ < 0) return EBADF;
  while (size > 0) {
    const ssize_t count = ::pread(descriptor_, into, size, static_cast<off_t>(offset));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno;
    if (count == 0) return EIO;
    into += count;
    size -= static_cast<std::size_t>(count);
    offset += static_cast<std::uint64_t>(count);
  }
  return 0;
}
