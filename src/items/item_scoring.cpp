#include "items/item_scoring.h"

void scoreItem(TestRecord&) {}
