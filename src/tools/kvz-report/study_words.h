// The study page's own words, in Czech and English: the legends that say what each column,
// flag and axis means, and the list of the unfinished and void runs; and a run's flags in
// short words, from the one table of flags that the legend explains.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report_words.h"
#include "study/study.h"

// A word of the page and what it means, in the page's language.
struct LegendEntry {
  std::string term, meaning;
};

struct StudyWords {
  std::string histogramsLegend;  // what the histograms' axes and dashed line show
  std::string columnsHeading;    // "what the columns mean"
  std::string folderMeaning, answerFileMeaning, pseudonymMeaning, nameMeaning, genderMeaning,
      ageMeaning, typedDateMeaning, itemsMeaning, scalesMeaning, resumedMeaning, flagsMeaning;
  std::string pageLinkMeaning;  // the answer file's link to the run's page
  std::string flagsHeading;     // "the flags of the data-quality column"
  std::string unfinishedHeading, unfinishedCount, unfinishedNone, unfinishedSee;
  std::string answered, lastEvent, standing, note, resumable, notResumable, voidReason;
  std::string standingsHeading;
};

const StudyWords& studyWords(ReportLanguage language);

// The flags a run may carry in the runs table's data-quality column, in the order they are
// written; `term` as the column writes it ("rychlé N" stands for "rychlé 36").
std::vector<LegendEntry> flagLegend(ReportLanguage language);

// The run's flags in short words, ", " between them ("" for none).
std::string runFlags(const StudyRun& run, ReportLanguage language);
