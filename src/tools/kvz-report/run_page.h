// The page of one run: the respondent's data, the profile chart of the primary scales, the
// further scales' raw scores, the answer times per scale and the data-quality figures, on one
// A4 page.
#pragma once

#include <string>

#include "report_words.h"
#include "study/pseudonym_key.h"
#include "study/study.h"

struct PageOptions {
  ReportLanguage language = ReportLanguage::czech;
  bool pseudonymous = false;  // the runs carry pseudonyms in place of folder and run names
};

// The page's file name: the answer file's name with "%" written as "-", and ".html".
std::string pageNameOf(const std::string& run);

std::string runPage(const StudyRun& run, const PageOptions& options);
