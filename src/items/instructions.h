// The instruction screen.
#pragma once

#include "record/run_record.h"

void showInstructions(RunRecord& record);
