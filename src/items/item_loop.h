// The item file and the item screens.
#pragma once

#include "platform/text_file.h"
#include "record/run_record.h"

// The next fourteen lines of the item file.
ItemRecord readItemRecord(TextFile& itemFile);

// Lines 1 to 12 of an item in the item-screen layout.
void showItem(const ItemRecord& item);

void administerItems(RunRecord& record);
