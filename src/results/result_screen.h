// The result screen: the bar line, then the profile of scores and times.
#pragma once

#include "control/test_record.h"

void beginResultScreen(TestRecord& record);
void finishResultScreen(TestRecord& record);
