#include "tools/common/journal_lines.h"

#include <errno.h>
#include <sys/file.h>
#include <unistd.h>

#include <string_view>

#include "record/journal_layout.h"

namespace {

// The file is read in pieces of this size.
constexpr std::size_t pieceSize = std::size_t{64} << 10;

// The lines of the journal as they come, with what is left of a line cut by a piece's end.
struct LineReading {
  JournalRecords& journal;
  std::string partial;   // the bytes of the line not yet ended
  int lines = 0;         // the complete lines read
  bool stopped = false;  // a bad line was read: the lines after it are not the journal's

  void take(std::string_view line) {
    ++lines;
    if (stopped) return;
    std::optional<JournalEntry> entry = parseJournalLine(line);
    if (!entry) {
      journal.badLine = lines;
      stopped = true;
      return;
    }
    journal.records.push_back(journalRecordOf(std::move(*entry)));
  }

  void add(std::string_view bytes) {
    while (!bytes.empty()) {
      const std::size_t end = bytes.find(journalLineEnd);
      if (end == std::string_view::npos) {
        if (!stopped) partial.append(bytes);
        return;
      }
      if (partial.empty()) {
        take(bytes.substr(0, end));
      } else {
        partial.append(bytes.substr(0, end));
        take(partial);
        partial.clear();
      }
      bytes.remove_prefix(end + 1);
    }
  }
};

}  // namespace

bool readJournalLines(const std::string& name, JournalRecords& journal, bool& locked,
                      JournalReadFault& fault, std::string* keptBytes, std::size_t limit) {
  journal = JournalRecords{};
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
  LineReading reading{journal, {}, 0, false};
  std::string piece(pieceSize, '\0');
  std::size_t total = 0;
  bool read = true;
  for (;;) {
    const ssize_t got = ::read(descriptor, piece.data(), piece.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      fault.file = {errno, true, total};
      fault.line = reading.lines + 1;
      fault.column = static_cast<int>(reading.partial.size()) + 1;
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
    reading.add(bytes);
  }
  ::close(descriptor);  // a shared lock taken goes with the close
  journal.endsInCutLine = read && !reading.stopped && !reading.partial.empty();
  return read;
}
