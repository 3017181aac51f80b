#include "results/result_files.h"

void writeAnswerFile(TestRecord&) {}
void writeScoreFile(TestRecord&, std::string_view) {}
void writeTimeFile(TestRecord&) {}
