// A study's issue as the tools write it on standard error, a line of its own:
//
//   /data/lab1/NovJan.s%1:3:7: error: MESSAGE
//   /data/lab1/items.txt: warning: MESSAGE         (an issue of a whole file)
#pragma once

#include <string>

#include "study/study_runs.h"

std::string issueLine(const StudyIssue& issue);
