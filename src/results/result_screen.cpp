#include "results/result_screen.h"

void beginResultScreen(TestRecord&) {}
void finishResultScreen(TestRecord&) {}
