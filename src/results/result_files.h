// The four one-line result files (their layout: record/result_layout.h).
#pragma once

#include <string_view>

#include "record/run_record.h"

// The answer file, written over the placeholder under record.answerFileName.
void writeAnswerFile(const RunRecord& record);
// A score file: the raw scores (rawScoreFileExtension) or, after the norms conversion, the
// norm scores (normScoreFileExtension) of scales 1 to 28.
void writeScoreFile(const RunRecord& record, std::string_view extension);
// The answer time of each scale.
void writeTimeFile(const RunRecord& record);
