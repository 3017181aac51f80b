#include "items/item_loop.h"

#include "items/answer_capture.h"
#include "items/item_file.h"
#include "items/item_scoring.h"
#include "platform/console.h"
#include "platform/numbers.h"
#include "platform/text_file.h"

namespace {

constexpr int emptyRowsBetween = 3;
constexpr int itemsPerBell = 25;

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
  record.currentItem = 1;
  int sinceBell = 0;  // items answered since the last bell
  // The next item is read while the respondent reads this one, so that the turn from a key
  // to the next screen does no file reading. Items that come from the standard input stream
  // are read in turn with the keys, as they are interleaved there.
  const bool readAhead = !itemFile.standardInput;
  ItemRecord next;
  if (readAhead && record.config.itemCount > 0) next = readItemRecord(itemFile);
  for (int turn = 1; turn <= record.config.itemCount; ++turn) {
    writeText(formatInteger(record.currentItem, 0));
    writeText(".");
    record.itemLines = readAhead ? next : readItemRecord(itemFile);
    showItem(record.itemLines);
    deliverOutput();  // the item is on the screen before the next one is read
    if (readAhead && turn < record.config.itemCount) next = readItemRecord(itemFile);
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
