// The item screens, one turn per item: show it, wait for its answer key, book it.
#pragma once

#include "record/item_layout.h"
#include "record/run_record.h"

// Lines 1 to 12 of an item in the item-screen layout: lines 1 to 6, three empty rows, lines
// 7 to 12.
void showItem(const ItemRecord& item);

// Administers items 1 to the configured count from the item file, which is opened even when
// no item is shown. The bell rings after every 25th item. In a resumed run the items answered
// before are booked with their answers and times first, and the first item shown is the next.
void administerItems(RunRecord& record);
