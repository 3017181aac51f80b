// Booking an answer: statistics, scale time, points and mark.
#pragma once

#include "control/test_record.h"

void scoreItem(TestRecord& record);
