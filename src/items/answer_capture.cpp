#include "items/answer_capture.h"

void captureAnswer(TestRecord&) {}
