// The profile of the sixteen primary scales as an inline SVG: one row per scale (A at the
// top, Q4 at the foot) with its letter, name, low-end words, raw score and norm score, a point
// at the norm score on a horizontal axis, and the high-end words; the points joined by a
// line, each score printed beside its point, the average band shaded. The axis runs from the
// frame's left edge to its right, its lowest and highest scores half a step inside, so that
// no point or label meets the frame. Black lines and text on white, with a grey band, so that
// it reads the same printed in black and white.
#pragma once

#include <string>
#include <vector>

#include "record/scale_names.h"
#include "report_words.h"
#include "study/study.h"

// The norm-score axis: the lowest to the highest score of the norms block, at least 1 to 10,
// and wide enough for every score shown on it.
struct NormAxis {
  int low = 1;
  int high = 10;
};

NormAxis axisOfRun(const StudyRun& run);
// The axis that holds the axes of all runs.
NormAxis axisOfRuns(const std::vector<StudyRun>& runs);

// The average band: 4 to 7 on a 1-to-10 axis, the middle third of any other. It is shaded
// over the whole steps from `low` to `high`, half a step beyond each.
struct AverageBand {
  double low = 4;
  double high = 7;
};
AverageBand averageBandOf(const NormAxis& axis);

// The scores at which the axis carries a labelled tick: every whole score up to ten steps,
// else a round step; both ends always.
std::vector<int> axisTicks(const NormAxis& axis);

// Whether the axis is that of stens, 1 to 10.
inline bool isStenAxis(const NormAxis& axis) {
  return axis.low == 1 && axis.high == 10;
}

std::string profileSvg(const StudyRun& run, const NormAxis& axis, const ReportWords& words,
                       const ScaleNames& names);

// A text broken at its spaces into lines of at most `width` characters (a longer word stands
// on a line of its own).
std::vector<std::string> wrappedLines(const std::string& text, std::size_t width);
