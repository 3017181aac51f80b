// The four one-line result files.
#pragma once

#include <string_view>

#include "record/run_record.h"

void writeAnswerFile(RunRecord& record);
void writeScoreFile(RunRecord& record, std::string_view extension);
void writeTimeFile(RunRecord& record);
