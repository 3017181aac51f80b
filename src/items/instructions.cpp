#include "items/instructions.h"

void showInstructions(TestRecord&) {}
