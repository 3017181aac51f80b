#include "tools/common/journal_lines.h"

#include <errno.h>
#include <sys/file.h>
#include <unistd.h>

#include <string_view>

#include "record/journal_layout.h"

namespace {

// The file is read in pieces of this size.
constexpr std::size_t pieceSize = std::size_t{64} << 10;

}  // namespace

bool readJournalLines(const std::string& name, JournalRecords& journal, bool& locked,
                      JournalReadFault& fault, std::string* keptBytes, std::size_t limit) {
  journal = JournalRecords{};
  JournalPieces pieces;
  pieces.take = appendingJournalRecords(journal);
  const bool read = readJournalLines(name, pieces, locked, fault, keptBytes, limit);
  endJournalRecords(journal, pieces);
  // Only a journal read to its end can end in a line being written.
  if (!read) journal.endsInCutLine = false;
  return read;
}

bool readJournalLines(const std::string& name, JournalPieces& pieces, bool& locked,
                      JournalReadFault& fault, std::string* keptBytes, std::size_t limit) {
  locked = false;
  if (keptBytes != nullptr) keptBytes->clear();
  // Opened without waiting for a FIFO's writer, and refused unread when it is no regular
  // file or larger than the limit.
  const int descriptor = openInputFile(name, limit, fault.file);
  if (descriptor < 0) {
    fault.tooLarge = fault.file.refusal == InputRefusal::tooLarge;
    return false;
  }
  int result;
  do {
    result = ::flock(descriptor, LOCK_SH | LOCK_NB);
  } while (result < 0 && errno == EINTR);
  locked = result < 0 && errno == EWOULDBLOCK;
  std::string piece(pieceSize, '\0');
  std::size_t total = 0;
  bool read = true;
  for (;;) {
    const ssize_t got = ::read(descriptor, piece.data(), piece.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      fault.file = {errno, true, total};
      fault.line = pieces.lines + 1;
      fault.column = static_cast<int>(pieces.partial.size()) + 1;
      read = false;
      break;
    }
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
    if (total > limit) {
      fault.tooLarge = true;
      read = false;
      break;
    }
    const std::string_view bytes(piece.data(), static_cast<std::size_t>(got));
    if (keptBytes != nullptr) keptBytes->append(bytes);
    addJournalBytes(pieces, bytes);
  }
  ::close(descriptor);  // a shared lock taken goes with the close
  return read;
}
