#include "profile_chart.h"

#include <algorithm>

#include "html_text.h"
#include "platform/codepage.h"
#include "record/run_record.h"
#include "record/scale_labels.h"

namespace {

// The chart's geometry in SVG user units (the page scales the whole to its width): the
// columns of a row from the left, the frame of the chart between the scores and the high end.
constexpr double chartWidth = 720;
constexpr double letterX = 2;
constexpr double nameX = 28;
constexpr double lowEndRight = 262;
constexpr double rawX = 279;
constexpr double normX = 305;
constexpr double frameLeft = 322;
constexpr double frameRight = 572;
constexpr double highEndX = 580;
constexpr std::size_t nameLineCharacters = 23;  // about the characters of a line of each column
constexpr std::size_t lowEndLineCharacters = 24;
constexpr std::size_t highEndLineCharacters = 28;
constexpr double headingBaseline = 11;  // the columns' headings
constexpr double plotTop = 34;          // the frame's top: room for the tick labels above
constexpr double rowPad = 4;            // between the frame and the first and last rows
constexpr double rowHeight = 21;
constexpr double plotBottom = plotTop + 2 * rowPad + rowHeight * primaryScales;
constexpr double chartHeight = plotBottom + 4;
constexpr double pointRadius = 4;
constexpr double smallestInset = 10;  // the ends' scores at least this far inside the frame

double rowTop(int scale) {
  return plotTop + rowPad + rowHeight * (scale - 1);
}
// The baseline of a row's first line of text; the point sits at the middle of that line.
double baselineOf(int scale) {
  return rowTop(scale) + 10;
}
double pointY(int scale) {
  return baselineOf(scale) - 3.5;
}

// How far inside the frame the axis's lowest and highest scores lie: half a step, at least
// smallestInset.
double insetOf(const NormAxis& axis) {
  const double steps = axis.high - axis.low + 1;
  return std::max((frameRight - frameLeft) / (2 * steps), smallestInset);
}

double xOf(const NormAxis& axis, double score) {
  const double inset = insetOf(axis);
  return frameLeft + inset +
         (score - axis.low) / (axis.high - axis.low) * (frameRight - frameLeft - 2 * inset);
}

NormAxis widened(NormAxis axis, int score) {
  axis.low = std::min(axis.low, score);
  axis.high = std::max(axis.high, score);
  return axis;
}

std::string textElement(std::string_view cssClass, double x, double y, std::string_view anchor,
                        double size, std::string_view text, std::string_view more = "") {
  return std::string("<text class=\"") + std::string(cssClass) + "\" x=\"" + svgNumber(x) +
         "\" y=\"" + svgNumber(y) + "\" text-anchor=\"" + std::string(anchor) + "\" font-size=\"" +
         svgNumber(size) + "\"" + std::string(more) + ">" + escapedHtml(text) + "</text>\n";
}

// A text of a row on up to two lines from the row's first baseline; one that needs three is
// set smaller.
std::string rowText(std::string_view cssClass, std::string_view scale, double x, int row,
                    std::string_view anchor, double size, const std::string& text,
                    std::size_t lineCharacters) {
  std::vector<std::string> lines = wrappedLines(text, lineCharacters);
  double lineStep = size;
  double first = baselineOf(row);
  if (lines.size() > 2) {
    lines = wrappedLines(text, lineCharacters * 4 / 3);
    size *= 0.75;
    lineStep = size + 0.3;
    first = rowTop(row) + size;
  }
  std::string svg;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    svg += textElement(cssClass, x, first + lineStep * static_cast<double>(i), anchor, size,
                       lines[i], " data-scale=\"" + std::string(scale) + "\"");
  }
  return svg;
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

std::vector<std::string> wrappedLines(const std::string& text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t space = text.find(' ', at);
    const std::string word =
        text.substr(at, space == std::string::npos ? std::string::npos : space - at);
    at = space == std::string::npos ? text.size() : space + 1;
    if (word.empty()) continue;
    if (!line.empty() && utf8CharacterCount(line) + 1 + utf8CharacterCount(word) > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string profileSvg(const StudyRun& run, const NormAxis& axis, const ReportWords& words,
                       const ScaleNames& names) {
  std::string svg = "<svg class=\"profile\" viewBox=\"0 0 " + svgNumber(chartWidth) + " " +
                    svgNumber(chartHeight) + "\" role=\"img\" aria-label=\"" +
                    escapedHtml(words.profileHeading) + "\">\n";

  // The columns' headings, in the row of the tick labels' height.
  const std::string bold = " font-weight=\"bold\"";
  svg += textElement("heading", letterX, headingBaseline, "start", 8.5, words.scale, bold);
  svg += textElement("heading", lowEndRight, headingBaseline, "end", 8.5, words.lowEnd, bold);
  svg += textElement("heading", rawX, headingBaseline, "middle", 8.5, words.rawShort, bold);
  svg += textElement("heading", normX, headingBaseline, "middle", 8.5,
                     isStenAxis(axis) ? words.stenShort : words.normShort, bold);
  svg += textElement("heading", highEndX, headingBaseline, "start", 8.5, words.highEnd, bold);

  // The average band, then the grid and the ticks of the axis.
  const AverageBand band = averageBandOf(axis);
  const double bandLeft = std::max(xOf(axis, band.low - 0.5), frameLeft);
  const double bandRight = std::min(xOf(axis, band.high + 0.5), frameRight);
  svg += "<rect class=\"average\" x=\"" + svgNumber(bandLeft) + "\" y=\"" + svgNumber(plotTop) +
         "\" width=\"" + svgNumber(bandRight - bandLeft) + "\" height=\"" +
         svgNumber(plotBottom - plotTop) + "\" fill=\"#d9d9d9\"/>\n";
  for (const int tick : axisTicks(axis)) {
    const std::string x = svgNumber(xOf(axis, tick));
    svg += "<line class=\"tick\" data-score=\"" + std::to_string(tick) + "\" x1=\"" + x +
           "\" y1=\"" + svgNumber(plotTop - 4) + "\" x2=\"" + x + "\" y2=\"" +
           svgNumber(plotBottom) + "\" stroke=\"#999\" stroke-width=\"0.6\"/>\n";
    svg +=
        textElement("tick-label", xOf(axis, tick), plotTop - 8, "middle", 10, std::to_string(tick));
  }
  svg += "<rect class=\"frame\" x=\"" + svgNumber(frameLeft) + "\" y=\"" + svgNumber(plotTop) +
         "\" width=\"" + svgNumber(frameRight - frameLeft) + "\" height=\"" +
         svgNumber(plotBottom - plotTop) +
         "\" fill=\"none\" stroke=\"#000\" stroke-width=\"0.8\"/>\n";
  svg += "<line class=\"axis\" x1=\"" + svgNumber(frameLeft) + "\" y1=\"" + svgNumber(plotTop) +
         "\" x2=\"" + svgNumber(frameRight) + "\" y2=\"" + svgNumber(plotTop) +
         "\" stroke=\"#000\" stroke-width=\"0.8\"/>\n";

  // A row per scale: a rule under it, its texts, and a faint line to follow to the point.
  for (int scale = 1; scale <= primaryScales; ++scale) {
    const std::string label(scaleLabel(scale));
    const ScaleName& scaleWords = names.of[static_cast<std::size_t>(scale)];
    if (scale < primaryScales) {
      const std::string y = svgNumber(rowTop(scale + 1) - 1);
      svg += "<line class=\"rule\" x1=\"0\" y1=\"" + y + "\" x2=\"" + svgNumber(chartWidth) +
             "\" y2=\"" + y + "\" stroke=\"#ccc\" stroke-width=\"0.4\"/>\n";
    }
    const std::string y = svgNumber(pointY(scale));
    svg += "<line class=\"row\" x1=\"" + svgNumber(frameLeft) + "\" y1=\"" + y + "\" x2=\"" +
           svgNumber(frameRight) + "\" y2=\"" + y +
           "\" stroke=\"#bbb\" stroke-width=\"0.5\" stroke-dasharray=\"2 3\"/>\n";
    svg += textElement("label", letterX, baselineOf(scale), "start", 11, label,
                       " font-weight=\"bold\" data-scale=\"" + label + "\"");
    svg += rowText("name", label, nameX, scale, "start", 9.5, scaleWords.name, nameLineCharacters);
    svg += rowText("low-end", label, lowEndRight, scale, "end", 8.5, scaleWords.lowEnd,
                   lowEndLineCharacters);
    svg += textElement("raw", rawX, baselineOf(scale), "middle", 10,
                       numberText(run.rawScores[static_cast<std::size_t>(scale)]),
                       " data-scale=\"" + label + "\"");
    svg += textElement("norm", normX, baselineOf(scale), "middle", 10,
                       numberText(run.normScores[static_cast<std::size_t>(scale)]),
                       " font-weight=\"bold\" data-scale=\"" + label + "\"");
    svg += rowText("high-end", label, highEndX, scale, "start", 8.5, scaleWords.highEnd,
                   highEndLineCharacters);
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
    points += svgNumber(xOf(axis, *run.normScores[scale])) + "," + svgNumber(pointY(scale));
  }
  endPiece();

  // The points with their scores beside them (to the left near the axis's right end).
  for (int scale = 1; scale <= primaryScales; ++scale) {
    if (!run.normScores[scale]) continue;
    const int score = *run.normScores[scale];
    const double x = xOf(axis, score);
    const double y = pointY(scale);
    const std::string label = escapedHtml(scaleLabel(scale));
    svg += "<circle class=\"point\" data-scale=\"" + label + "\" cx=\"" + svgNumber(x) +
           "\" cy=\"" + svgNumber(y) + "\" r=\"" + svgNumber(pointRadius) +
           "\" fill=\"#000\" stroke=\"#fff\" stroke-width=\"1\"/>\n";
    const bool leftOfPoint = x > frameRight - 30;
    svg += textElement("value", leftOfPoint ? x - 7 : x + 7, baselineOf(scale),
                       leftOfPoint ? "end" : "start", 10, std::to_string(score),
                       " data-scale=\"" + label +
                           "\" font-weight=\"bold\" paint-order=\"stroke\" stroke=\"#fff\" "
                           "stroke-width=\"3\"");
  }
  svg += "</svg>\n";
  return svg;
}
