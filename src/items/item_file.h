// Reading the item file (its layout: record/item_layout.h), over the text reader: the run
// feeds it the file as it reads it, the tools a file read whole.
#pragma once

#include "platform/text_reader.h"
#include "record/item_layout.h"

// The next fourteen lines of the item file, each cut at 80 characters; empty lines once the
// text has ended. Every text is an item file by these rules, so there is no error to report.
ItemRecord readItemRecord(TextReader& itemFile);
