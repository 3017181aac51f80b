#include "items/item_loop.h"

#include "items/answer_capture.h"
#include "items/item_file.h"
#include "items/item_scoring.h"
#include "journal/journal.h"
#include "platform/codepage.h"
#include "platform/console.h"
#include "platform/numbers.h"
#include "platform/text_file.h"
#include "record/journal_layout.h"

namespace {

constexpr int emptyRowsBetween = 3;
constexpr int itemsPerBell = 25;

// An item screen as the console hands it over on a terminal: the number and its full stop,
// then twelve shown lines and three empty rows, each with its CR LF.
constexpr int longestItemScreen =
    4 + (itemDisplayLines * itemLineLength) * longestShownUtf8 + (itemDisplayLines + 3) * 2;
static_assert(longestItemScreen <= heldCapacity, "an item screen is held whole");

void showItemNumber(int number) {
  writeText(formatInteger(number, 0));
  writeText(".");
}

}  // namespace

void showItem(const ItemRecord& item) {
  for (int line = 1; line <= 6; ++line) writeLine(item.lines[line]);
  for (int row = 0; row < emptyRowsBetween; ++row) writeLine();
  for (int line = 7; line <= itemDisplayLines; ++line) writeLine(item.lines[line]);
}

void administerItems(RunRecord& record) {
  // Opened once, even when no item is shown, and only ever read forward.
  TextFile itemFile;
  openForReading(itemFile, record.config.itemFileName);
  noteFileOpened(record, JournalValue::itemsRole, record.config.itemFileName);
  record.currentItem = 1;
  int sinceBell = 0;  // items answered since the last bell
  // A resumed run books the items answered before as they were booked then, without a screen.
  const int answered = record.resume.answeredItems;
  for (int turn = 1; turn <= answered && turn <= record.config.itemCount; ++turn) {
    record.itemLines = readItemRecord(readerOf(itemFile));
    record.answer = record.resume.answers[turn];
    bookAnswer(record);
    ++record.currentItem;
    if (++sinceBell == itemsPerBell) sinceBell = 0;
  }
  // The next item is read, and its screen made ready, while the respondent reads this one, so
  // that the turn from a key to the next screen neither reads a file nor builds a screen.
  // Items that come from the standard input stream are read in turn with the keys, as they are
  // interleaved there.
  const bool readAhead = !itemFile.standardInput;
  ItemRecord next;  // the item after the current one, when read ahead
  for (int turn = answered + 1; turn <= record.config.itemCount; ++turn) {
    if (turn == answered + 1 || !readAhead) {
      showItemNumber(record.currentItem);
      record.itemLines = readItemRecord(readerOf(itemFile));
      showItem(record.itemLines);
    } else {
      gatherHeld();  // the screen made ready during the last wait
      deliverOutput();
      record.itemLines = next;
    }
    deliverOutput();  // the item is on the screen before the next one is read
    if (readAhead && turn < record.config.itemCount) {
      next = readItemRecord(readerOf(itemFile));
      holdOutput();
      showItemNumber(record.currentItem + 1);
      showItem(next);
      stopHolding();
    }
    captureAnswer(record);
    bookAnswer(record);
    ++record.currentItem;
    if (++sinceBell == itemsPerBell) {
      ringBell();
      sinceBell = 0;
    }
    clearScreen();
  }
  closeFile(itemFile);
}
