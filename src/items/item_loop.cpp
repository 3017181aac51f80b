#include "items/item_loop.h"

ItemRecord readItemRecord(TextFile&) { return {}; }

void showItem(const ItemRecord&) {}

void administerItems(TestRecord&) {}
