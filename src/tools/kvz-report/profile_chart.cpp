#include "profile_chart.h"

#include <algorithm>

#include "html_text.h"
#include "record/run_record.h"
#include "record/scale_labels.h"

namespace {

// The chart's geometry in SVG user units (the page scales the whole to its width).
constexpr double chartWidth = 680;
constexpr double plotLeft = 56;    // room for the scale labels
constexpr double plotRight = 648;  // room for a score beside the last tick
constexpr double plotTop = 30;     // room for the tick labels
constexpr double rowHeight = 19;
constexpr double chartHeight = plotTop + rowHeight * primaryScales + 10;

double xOf(const NormAxis& axis, double score) {
  return plotLeft + (score - axis.low) / (axis.high - axis.low) * (plotRight - plotLeft);
}

double yOfRow(int scale) {
  return plotTop + rowHeight * (scale - 1) + rowHeight / 2;
}

NormAxis widened(NormAxis axis, int score) {
  axis.low = std::min(axis.low, score);
  axis.high = std::max(axis.high, score);
  return axis;
}

}  // namespace

NormAxis axisOfRun(const StudyRun& run) {
  NormAxis axis;
  if (run.normsLowest) axis = widened(axis, *run.normsLowest);
  if (run.normsHighest) axis = widened(axis, *run.normsHighest);
  for (int scale = 1; scale <= primaryScales; ++scale) {
    if (run.normScores[scale]) axis = widened(axis, *run.normScores[scale]);
  }
  return axis;
}

NormAxis axisOfRuns(const std::vector<StudyRun>& runs) {
  NormAxis axis;
  for (const StudyRun& run : runs) {
    const NormAxis own = axisOfRun(run);
    axis = widened(widened(axis, own.low), own.high);
  }
  return axis;
}

AverageBand averageBandOf(const NormAxis& axis) {
  if (axis.low == 1 && axis.high == 10) return {4, 7};
  const double third = (axis.high - axis.low) / 3.0;
  return {axis.low + third, axis.low + 2 * third};
}

std::vector<int> axisTicks(const NormAxis& axis) {
  const int span = axis.high - axis.low;
  int step = 1;
  for (const int candidate : {1, 2, 5, 10, 20, 25, 50, 100, 200, 250, 500, 1000, 2000, 5000}) {
    step = candidate;
    if (span / candidate <= 10) break;
  }
  while (span / step > 10) step *= 10;
  std::vector<int> ticks = {axis.low};
  // Round values inside, none crowding the ends.
  int first = axis.low - (axis.low % step + step) % step + step;
  for (int tick = first; tick < axis.high; tick += step) {
    if (tick - axis.low >= step / 2.0 && axis.high - tick >= step / 2.0) ticks.push_back(tick);
  }
  ticks.push_back(axis.high);
  return ticks;
}

std::string profileSvg(const StudyRun& run, const NormAxis& axis, const ReportWords& words) {
  std::string svg = "<svg class=\"profile\" viewBox=\"0 0 " + svgNumber(chartWidth) + " " +
                    svgNumber(chartHeight) + "\" role=\"img\" aria-label=\"" +
                    escapedHtml(words.profileHeading) + "\">\n";
  const double plotBottom = plotTop + rowHeight * primaryScales;

  // The average band, then the grid and the ticks of the axis.
  const AverageBand band = averageBandOf(axis);
  svg += "<rect class=\"average\" x=\"" + svgNumber(xOf(axis, band.low)) + "\" y=\"" +
         svgNumber(plotTop) + "\" width=\"" +
         svgNumber(xOf(axis, band.high) - xOf(axis, band.low)) + "\" height=\"" +
         svgNumber(plotBottom - plotTop) + "\" fill=\"#d9d9d9\"/>\n";
  for (const int tick : axisTicks(axis)) {
    const std::string x = svgNumber(xOf(axis, tick));
    svg += "<line class=\"tick\" data-score=\"" + std::to_string(tick) + "\" x1=\"" + x +
           "\" y1=\"" + svgNumber(plotTop - 4) + "\" x2=\"" + x + "\" y2=\"" +
           svgNumber(plotBottom) + "\" stroke=\"#999\" stroke-width=\"0.6\"/>\n";
    svg += "<text class=\"tick-label\" x=\"" + x + "\" y=\"" + svgNumber(plotTop - 8) +
           "\" text-anchor=\"middle\" font-size=\"11\">" + std::to_string(tick) + "</text>\n";
  }
  svg += "<rect x=\"" + svgNumber(plotLeft) + "\" y=\"" + svgNumber(plotTop) + "\" width=\"" +
         svgNumber(plotRight - plotLeft) + "\" height=\"" + svgNumber(plotBottom - plotTop) +
         "\" fill=\"none\" stroke=\"#000\" stroke-width=\"0.8\"/>\n";

  // A row per scale: the label, and a faint line to follow to the point.
  for (int scale = 1; scale <= primaryScales; ++scale) {
    const std::string y = svgNumber(yOfRow(scale));
    svg += "<line class=\"row\" x1=\"" + svgNumber(plotLeft) + "\" y1=\"" + y + "\" x2=\"" +
           svgNumber(plotRight) + "\" y2=\"" + y +
           "\" stroke=\"#bbb\" stroke-width=\"0.5\" stroke-dasharray=\"2 3\"/>\n";
    svg += "<text class=\"label\" x=\"" + svgNumber(plotLeft - 10) + "\" y=\"" +
           svgNumber(yOfRow(scale) + 4.5) + "\" text-anchor=\"end\" font-size=\"13\" " +
           "font-weight=\"bold\">" + escapedHtml(scaleLabel(scale)) + "</text>\n";
  }

  // The line through the points: pieces between scales that have a score.
  std::string points;
  const auto endPiece = [&] {
    if (points.find(' ') != std::string::npos) {
      svg += "<polyline class=\"profile-line\" points=\"" + points +
             "\" fill=\"none\" stroke=\"#000\" stroke-width=\"1.6\"/>\n";
    }
    points.clear();
  };
  for (int scale = 1; scale <= primaryScales; ++scale) {
    if (!run.normScores[scale]) {
      endPiece();
      continue;
    }
    if (!points.empty()) points += ' ';
    points += svgNumber(xOf(axis, *run.normScores[scale])) + "," + svgNumber(yOfRow(scale));
  }
  endPiece();

  // The points with their scores beside them (to the left near the axis's right end).
  for (int scale = 1; scale <= primaryScales; ++scale) {
    if (!run.normScores[scale]) continue;
    const int score = *run.normScores[scale];
    const double x = xOf(axis, score);
    const double y = yOfRow(scale);
    svg += "<circle class=\"point\" data-scale=\"" + escapedHtml(scaleLabel(scale)) + "\" cx=\"" +
           svgNumber(x) + "\" cy=\"" + svgNumber(y) +
           "\" r=\"4\" fill=\"#000\" stroke=\"#fff\" stroke-width=\"1\"/>\n";
    const bool leftOfPoint = x > plotRight - 28;
    svg += "<text class=\"value\" data-scale=\"" + escapedHtml(scaleLabel(scale)) + "\" x=\"" +
           svgNumber(leftOfPoint ? x - 8 : x + 8) + "\" y=\"" + svgNumber(y - 4) +
           "\" text-anchor=\"" + (leftOfPoint ? "end" : "start") +
           "\" font-size=\"12\" font-weight=\"bold\" paint-order=\"stroke\" stroke=\"#fff\" "
           "stroke-width=\"3\">" +
           std::to_string(score) + "</text>\n";
  }
  svg += "</svg>\n";
  return svg;
}
