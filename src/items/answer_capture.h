// Waiting for the answer key of an item and timing it.
#pragma once

#include "control/test_record.h"

void captureAnswer(TestRecord& record);
