// The page of one run, a sheet for the client's file on one A4 page: a head (the respondent,
// the norms group, the dates of testing and printing, the examiner), the profile of the
// primary scales with their names and end words, the further scales' raw scores with the
// total time and speed class, the data-quality figures in words, room for notes and a
// signature, and a small technical foot. The answer times per scale only when asked for.
#pragma once

#include <string>

#include "record/scale_names.h"
#include "report_words.h"
#include "study/pseudonym_key.h"
#include "study/study.h"

struct PageOptions {
  ReportLanguage language = ReportLanguage::czech;
  bool pseudonymous = false;  // the runs carry pseudonyms in place of folder and run names
  std::string examiner;       // "" leaves a line to fill by hand
  bool times = false;         // the answer times per scale
};

// The page's file name: the answer file's name with "%" written as "-", and ".html".
std::string pageNameOf(const std::string& run);

// The page; `printedOn` is the date of printing as the page writes it (printingDate).
std::string runPage(const StudyRun& run, const PageOptions& options, const ScaleNames& names,
                    const std::string& printedOn);

// Today's date by the local clock, as the page's language writes it ("26. prosince 2026").
std::string printingDate(ReportLanguage language);

// A folder path shortened to its last two parts: "…/lab-1/2026".
std::string shortFolder(const std::string& folder);
