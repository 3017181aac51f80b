/*
 * Fills an item's lines in file order, with indexes counted from 1.
 */
#include "items/item_file.h"

ItemRecord readItemRecord(TextReader& itemFile) {
  ItemRecord item;
  for (int line = 1; line <= itemRecordLines; ++line) {
    item.lines[line] = readTextLine(itemFile, itemLineLength);
  }
  return item;
}
