// The words of the pages, in Czech (the default) and English, and a run's data-quality figures
// said in plain words.
#pragma once

#include <string>
#include <vector>

#include "study/study.h"

enum class ReportLanguage { czech, english };

struct ReportWords {
  std::string language;  // the page's lang attribute: cs, en
  bool decimalComma = false;
  std::string profileTitle, studyTitle;
  std::string respondent, name, gender, man, woman, age, ageGroup, biologist, yes, no, typedDate,
      started, items, version, unknown, folder, itemFile, instructionFile, normsFile, answerFile,
      pseudonym, folderPseudonym;
  std::string profileHeading, averageBand, normScore, profileNote;
  std::string furtherHeading, scale, rawScore, seconds, timesHeading, totalTime, speedClass, fast,
      slow;
  std::string qualityHeading, madeBy;
  // The profile sheet's head, rows and foot.
  std::string normGroup, women, men, testedOn, printedOn, examiner, lowEnd, highEnd, rawShort,
      stenShort, normShort, stenLegend, normLegend, nameColumn, notesHeading, signature, dateLine,
      answerFileShort, itemsShort, instructionsShort, normsShort, kvzShort;
  std::vector<std::string> months;  // January ... December, as a date writes them
  // The study page.
  std::string runsHeading, runCount, countsHeading, allGenders, unknownAge, total,
      histogramsHeading, mean, sortHint, resumedColumn, flagsColumn, folderShort,
      folderPseudonymShort;
  std::vector<std::string> ageGroups;  // the five norms age groups
};

const ReportWords& reportWords(ReportLanguage language);

// The data-quality figures of a run in sentences, the resume among them; the ones that call
// for a look first are marked in `notable`.
struct QualityLine {
  std::string text;
  bool notable = false;  // a figure that casts doubt on the run
};
std::vector<QualityLine> qualityLines(const StudyRun& run, ReportLanguage language);
