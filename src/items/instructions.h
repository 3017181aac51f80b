// The instruction screen.
#pragma once

#include "control/test_record.h"

void showInstructions(TestRecord& record);
