// The item file and the item screens.
#pragma once

#include "control/test_record.h"
#include "platform/text_file.h"

// The next fourteen lines of the item file.
ItemRecord readItemRecord(TextFile& itemFile);

// Lines 1 to 12 of an item in the item-screen layout.
void showItem(const ItemRecord& item);

void administerItems(TestRecord& record);
