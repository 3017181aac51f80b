// The result screen: the bar line, then the profile of scores and times.
#pragma once

#include "record/run_record.h"

void beginResultScreen(RunRecord& record);
void finishResultScreen(RunRecord& record);
