// Reading the item file (its layout: record/item_layout.h).
#pragma once

#include "platform/text_file.h"
#include "record/item_layout.h"

// The next fourteen lines of the item file, each cut at 80 characters; empty lines once the
// text has ended.
ItemRecord readItemRecord(TextFile& itemFile);
