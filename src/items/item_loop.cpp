#include "items/item_loop.h"

#include "items/answer_capture.h"
#include "items/item_scoring.h"
#include "platform/console.h"
#include "platform/numbers.h"

namespace {

constexpr int itemLineCount = 14;
constexpr int lineLength = 80;
constexpr int emptyRowsBetween = 3;

}  // namespace

ItemRecord readItemRecord(TextFile& itemFile) {
  ItemRecord item;
  for (int line = 1; line <= itemLineCount; ++line) {
    item.lines[line] = readTextLine(itemFile, lineLength);
  }
  return item;
}

void showItem(const ItemRecord& item) {
  for (int line = 1; line <= 6; ++line) writeLine(item.lines[line]);
  for (int row = 0; row < emptyRowsBetween; ++row) writeLine();
  for (int line = 7; line <= 12; ++line) writeLine(item.lines[line]);
}

void administerItems(RunRecord& record) {
  // Opened once, even when no item is shown, and only ever read forward.
  TextFile itemFile;
  openForReading(itemFile, record.config.itemFileName);
  record.currentItem = 1;
  record.bellCounter = 1;
  for (int turn = 1; turn <= record.config.itemCount; ++turn) {
    writeText(formatInteger(record.currentItem, 0));
    writeText(".");
    record.itemLines = readItemRecord(itemFile);
    showItem(record.itemLines);
    captureAnswer(record);
    scoreItem(record);
  }
  closeFile(itemFile);
}
