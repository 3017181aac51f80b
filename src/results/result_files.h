// The four one-line result files.
#pragma once

#include <string_view>

#include "control/test_record.h"

void writeAnswerFile(TestRecord& record);
void writeScoreFile(TestRecord& record, std::string_view extension);
void writeTimeFile(TestRecord& record);
