/*
 * Opens an input, refuses it by its kind or size, and reads it to its end into the caller's
 * string. The public readers go through openInputFile, which hands over a descriptor only for a
 * regular file within the bound, and then readOpened, which does the reading and closes the
 * descriptor whatever happens. Both fill the same fault, which the last functions here turn into
 * words. The bound is checked twice, once against the size at opening and again while reading, as
 * the file may grow in between.
 */
#include "tools/common/whole_file.h"
#include "platform/messages.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "tools/common/open_uninterrupted.h"

namespace {

// The order does not matter, as a mode has one file type only; none stands for a regular file, the
// one kind that is read.
InputRefusal refusalOf(mode_t mode) {
  if (S_ISREG(mode)) return InputRefusal::none;
  if (S_ISDIR(mode)) return InputRefusal::folder;
  if (S_ISFIFO(mode)) return InputRefusal::fifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return InputRefusal::device;
  if (S_ISSOCK(mode)) return InputRefusal::socket;
  return InputRefusal::other;
}

// Reads the open file to its end into `content`, at most `bound` bytes.
bool readOpened(int descriptor, std::string& content, WholeFileFault& fault, std::size_t bound) {
  struct stat status {};
  // One byte more than the size, so that a file of the size read ends at the first read.
  const std::size_t expected = ::fstat(descriptor, &status) == 0 && status.st_size > 0
                                   ? static_cast<std::size_t>(status.st_size) + 1
                                   : 4096;
  std::size_t length = 0;
  bool read = true;
  for (;;) {
    // Checked before each read, so below this point length is at most the bound. One byte too many
    // is proof enough: with a bound of 65536 the reading stops once 65537 bytes are in.
    if (length > bound) {
      fault = {};
      fault.refusal = InputRefusal::tooLarge;
      fault.size = length;
      fault.bound = bound;
      read = false;
      // Nothing of a file that is too large is handed on, whereas a failed read keeps the bytes
      // that came before it.
      length = 0;
      break;
    }
    // The room grows by the expected size each time it runs short. noBound is passed to min as it
    // is, because adding one to the largest size_t would wrap to 0 and leave no room at all.
    if (content.size() < length + expected) {
      // Never more room than the bound and one byte (length is at most the bound here), so
      // that a file that grows while it is read is found too large without more memory.
      content.resize(std::min(length + expected, bound == noBound ? bound : bound + 1));
    }
    const ssize_t got = ::read(descriptor, content.data() + length, content.size() - length);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      fault = {errno, true, length};
      read = false;
      break;
    }
    if (got == 0) break;
    length += static_cast<std::size_t>(got);
  }
  ::close(descriptor);
  // Cuts off the room that was not filled.
  content.resize(length);
  return read;
}

}  // namespace

int openInputFile(const std::string& name, std::size_t bound, WholeFileFault& fault) {
  const int descriptor = openUninterrupted(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) {
    fault = {errno, false, 0};
    return -1;
  }
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) {
    fault = {errno, false, 0};
    ::close(descriptor);
    return -1;
  }
  fault = {};
  fault.refusal = refusalOf(status.st_mode);
  // A folder gets an error number besides its refusal, since readNormsFile words a folder by that
  // number.
  if (fault.refusal == InputRefusal::folder) fault.error = EISDIR;
  // A file of exactly `bound` bytes is still taken.
  if (fault.refusal == InputRefusal::none && static_cast<std::uint64_t>(status.st_size) > bound) {
    fault.refusal = InputRefusal::tooLarge;
    fault.size = static_cast<std::uint64_t>(status.st_size);
    fault.bound = bound;
  }
  const int flags = ::fcntl(descriptor, F_GETFL);
  // O_NONBLOCK served only to keep the open from waiting; a file that is accepted gets ordinary
  // blocking reads.
  if (fault.refusal == InputRefusal::none &&
      (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) < 0)) {
    fault = {errno, false, 0};
  }
  if (fault.refusal != InputRefusal::none || fault.error != 0) {
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}

bool inputFileOpens(const std::string& name, std::size_t bound, WholeFileFault& fault) {
  const int descriptor = openInputFile(name, bound, fault);
  if (descriptor < 0) return false;
  ::close(descriptor);
  return true;
}

bool readWholeFile(const std::string& name, std::string& content, WholeFileFault& fault,
                   std::size_t bound) {
  content.clear();
  const int descriptor = openInputFile(name, bound, fault);
  if (descriptor < 0) return false;
  // No close here, since readOpened closes the descriptor on success and on failure.
  return readOpened(descriptor, content, fault, bound);
}

bool readWholeFile(const std::string& name, std::string& content, std::size_t bound) {
  WholeFileFault fault;
  const bool read = readWholeFile(name, content, fault, bound);
  // This form gives no fault, so a caller could not tell where the content breaks off; the partial
  // bytes are dropped.
  if (!read) content.clear();
  return read;
}

bool readWholeLockedFile(const std::string& name, std::string& content, bool& locked,
                         WholeFileFault& fault) {
  content.clear();
  locked = false;
  const int descriptor = openInputFile(name, noBound, fault);
  if (descriptor < 0) return false;
  int result;
  do {
    // LOCK_NB makes this a question, not a wait: a writer's exclusive lock gives EWOULDBLOCK at
    // once. The file is read in that case too, so with `locked` set the writer may still be adding
    // to it.
    result = ::flock(descriptor, LOCK_SH | LOCK_NB);
  } while (result < 0 && errno == EINTR);
  locked = result < 0 && errno == EWOULDBLOCK;
  return readOpened(descriptor, content, fault, noBound);  // a shared lock goes with the close
}

std::string sizeText(std::uint64_t bytes) {
  constexpr std::uint64_t kibi = 1024;
  // A larger unit is used only where it divides evenly, so no size is rounded: 65536 becomes "64
  // KiB", but 1536 stays "1536 bytes", as 512 are left over.
  if (bytes >= kibi * kibi && bytes % (kibi * kibi) == 0) {
    return std::to_string(bytes / (kibi * kibi)) + " MiB";
  }
  if (bytes >= kibi && bytes % kibi == 0) return std::to_string(bytes / kibi) + " KiB";
  return filled(translatedCount("{1} byte", "{1} bytes", static_cast<unsigned long>(bytes)),
                {std::to_string(bytes)});
}

std::string wholeFileFaultText(const WholeFileFault& fault) {
  switch (fault.refusal) {
    case InputRefusal::none:
      break;
    case InputRefusal::folder:
      return translated("is a folder, not a file");
    case InputRefusal::fifo:
      return translated("is a FIFO, not a regular file");
    case InputRefusal::device:
      return translated("is a device, not a regular file");
    case InputRefusal::socket:
      return translated("is a socket, not a regular file");
    case InputRefusal::other:
      return translated("is no regular file");
    case InputRefusal::tooLarge:
      return filled(translated("is too large to be one ({1}, more than {2})"),
                    {sizeText(fault.size), sizeText(fault.bound)});
  }
  if (fault.error == EISDIR) return translated("is a folder, not a file");
  const std::string reason = std::system_category().message(fault.error);
  return filled(
      fault.opened ? translated("cannot be read: {1}") : translated("cannot be opened: {1}"),
      {reason});
}

bool readNormsFile(const std::string& name, std::string& bytes, std::string& fault) {
  WholeFileFault why;
  if (readWholeFile(name, bytes, why, questionnaireFileBound)) return true;
  // Refusals other than a folder leave the error number at 0, which has no useful message, so they
  // are worded by wholeFileFaultText; a folder and failed calls are worded by their number.
  fault = why.refusal != InputRefusal::none && why.refusal != InputRefusal::folder
              ? filled(translated("the norms file {1}"), {wholeFileFaultText(why)})
              : filled(translated("the norms file cannot be read: {1}"),
                       {std::system_category().message(why.error)});
  return false;
}
