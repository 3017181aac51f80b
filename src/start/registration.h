// Registration of the respondent: names, gender, the reserved answer-file name, age,
// biology question and date.
#pragma once

#include <string_view>

#include "record/run_record.h"

// Asks one question: the question, an empty line end, the answer marker, then a typed reply
// of at most `maximum` characters.
Text255 askReply(std::string_view question, std::string_view marker, int maximum);

void registerRespondent(RunRecord& record);
