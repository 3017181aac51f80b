/*
 * Builds the HTML page of a study from a StudyTally. tallyRun and tallyUnfinished count a run in
 * and write its table row at once, so the run itself need not be kept. When all are counted, the
 * page is joined in a fixed order: studyPageHead, the runs' rows, studyPageMiddle, the unfinished
 * runs' rows, studyPageTail. The head and the middle can end inside an open table that the next
 * piece closes. Headings and rows are written by separate functions, which must leave out the same
 * columns on a pseudonymous page.
 */
#include "study_page.h"

#include <algorithm>
#include <array>

#include "html_text.h"
#include "page_style.h"
#include "platform/codepage.h"
#include "profile_chart.h"
#include "record/norms_layout.h"
#include "record/run_record.h"
#include "record/scale_labels.h"
#include "study_reliability.h"
#include "study_words.h"

namespace {

// The end of a table: its body and the table closed.
constexpr std::string_view tableEnd = "</tbody>\n</table>\n";

// A raw string, so that the backslashes of \25B2 and \25BC reach the browser as CSS escapes for
// the sorting arrows.
constexpr std::string_view studyPageStyle = R"css(
@page { size: A4 landscape; }
body { max-width: none; padding-left: 4mm; padding-right: 4mm; }
.histograms { display: grid; grid-template-columns: repeat(4, 1fr); gap: 2mm 5mm; }
.histograms svg { width: 100%; height: auto; }
table.runs { font-size: 8pt; }
table.runs th { cursor: pointer; user-select: none; }
table.runs th[aria-sort="ascending"]::after { content: " \25B2"; }
table.runs th[aria-sort="descending"]::after { content: " \25BC"; }
table.runs td.text { text-align: left; }
table.runs a { color: inherit; }
table.counts { width: auto; }
table.unfinished { font-size: 8pt; width: auto; }
table.unfinished td.text { text-align: left; }
.legends { display: flex; gap: 6mm; }
.legends > div { flex: 1 1 0; min-width: 0; }
h3 { font-size: 9pt; margin: 2mm 0 1mm; }
dl.legend { display: grid; grid-template-columns: max-content 1fr; gap: 0.3mm 3mm; margin: 0 0 2mm;
  font-size: 8pt; }
dl.legend dt { font-weight: bold; }
dl.legend dd { margin: 0; }
table.folders th { width: auto; padding-right: 3mm; }
table.runs td { white-space: nowrap; }
@media print { table.runs, table.folders { break-inside: auto; } table.runs tr { break-inside: avoid; } }
)css";

// Sorts the table of runs by the column whose heading is clicked: numbers as numbers, texts
// in the page's language; a second click turns the order round.
constexpr std::string_view sortScript = R"js(
document.querySelectorAll("table.runs").forEach(function (table) {
  var headings = table.tHead.rows[0].cells;
  Array.prototype.forEach.call(headings, function (heading, column) {
    heading.addEventListener("click", function () {
      var up = heading.getAttribute("aria-sort") !== "ascending";
      Array.prototype.forEach.call(headings, function (h) { h.removeAttribute("aria-sort"); });
      heading.setAttribute("aria-sort", up ? "ascending" : "descending");
      var key = function (row) {
        var text = row.cells[column].textContent;
        return /^-?\d+([.,]\d+)?$/.test(text) ? parseFloat(text.replace(",", ".")) : text;
      };
      var body = table.tBodies[0];
      var rows = Array.prototype.slice.call(body.rows);
      rows.sort(function (a, b) {
        var x = key(a), y = key(b), order;
        if (typeof x === "number" && typeof y === "number") order = x - y;
        else order = String(x).localeCompare(String(y), document.documentElement.lang);
        return up ? order : -order;
      });
      rows.forEach(function (row) { body.appendChild(row); });
    });
  });
});
)js";

// Bars for whole scores, or for equal spans of scores where the axis is wide.
constexpr int maxBars = 20;

// The count axis: a round step (1, 2 or 5 times a power of ten) with at most four steps up to
// a top that holds the highest bar.
struct CountAxis {
  int step = 1;
  int top = 1;
};

// Tries the steps 1, 2, 5, 10, 20 and so on, and takes the first of which four reach `most`. For
// 13, four steps of 2 make only 8, so the step is 5 and the top 13 rounded up to 15.
CountAxis countAxisFor(int most) {
  CountAxis axis;
  for (int scale = 1;; scale *= 10) {
    for (const int base : {1, 2, 5}) {
      axis.step = base * scale;
      if (most <= 4 * axis.step) {
        // With no runs `most` is 0, and the top is then one step rather than 0, because
        // histogramSvg divides by it.
        axis.top = std::max(axis.step, (most + axis.step - 1) / axis.step * axis.step);
        return axis;
      }
    }
  }
}

// The histogram's geometry in SVG user units: a row for the scale's label and name, a row for
// the mean, the plot with the count axis on its left and the scores beneath, and a margin all
// round so that no label meets the picture's edge.
constexpr double svgWidth = 220, svgHeight = 104;
constexpr double plotLeft = 34, plotRight = 208, plotTop = 30, plotBottom = 86;

// The ticks whose labels fit beside each other under the plot: a label that would meet the one
// before it is left out, and the highest score keeps its label in place of the one before it.
template <typename XOfScore>
std::vector<int> labelledScores(const std::vector<int>& ticks, const XOfScore& xOfScore) {
  // The half width of a score's label in 8-point digits, with a gap beside it.
  const auto halfWidth = [](int score) {
    // Counts 5 units for each character, a minus sign included, and 3 for the gap: 100 gives (3 *
    // 5 + 3) / 2 = 9, so two labels of three digits need their middles 18 units apart.
    return (static_cast<double>(std::to_string(score).size()) * 5 + 3) / 2;
  };
  const auto meet = [&](int left, int right) {
    return xOfScore(left) + halfWidth(left) > xOfScore(right) - halfWidth(right);
  };
  std::vector<int> kept;
  for (const int tick : ticks) {
    if (!kept.empty() && meet(kept.back(), tick)) {
      // Only the last tick may push out its neighbour. If that neighbour is the sole label kept,
      // it is the lowest score's, which stays, and the last tick goes without.
      if (tick != ticks.back() || kept.size() == 1) continue;
      kept.pop_back();
    }
    kept.push_back(tick);
  }
  return kept;
}

// Draws one scale's histogram on the axis that all scales of the page share, so that the pictures
// can be compared. Each score in the tally must lie within `axis`, since its distance from
// axis.low is used as an index unchecked.
std::string histogramSvg(const ScoreCounts& tally, int scale, const NormAxis& axis,
                         const std::string& name, const ReportWords& words) {
  const int scores = axis.high - axis.low + 1;
  // Both divisions round up. An axis of 101 scores gives a width of (101 + 19) / 20 = 6 scores to
  // a bar and (101 + 5) / 6 = 17 bars; one of up to 20 scores gets a bar for each score.
  const int width = (scores + maxBars - 1) / maxBars;
  const int bars = (scores + width - 1) / width;
  std::vector<int> counts(static_cast<std::size_t>(bars), 0);
  const long long sum = tally.sum;
  const int known = tally.known;
  for (const auto& [score, count] : tally.counts) {
    // On an axis from 20 with 6 scores to a bar, a score of 33 falls in bar 13 / 6 = 2, which
    // holds 32 to 37.
    counts[static_cast<std::size_t>((score - axis.low) / width)] += count;
  }
  const CountAxis countAxis = countAxisFor(*std::max_element(counts.begin(), counts.end()));
  // The one unit taken off keeps the first bar clear of the count axis; xOfScore and the bars' x
  // add it back on the left.
  const double barWidth = (plotRight - plotLeft - 1) / bars;
  // A score's place: the middle of its share of its bar (the middle of a bar of one score).
  const auto xOfScore = [&](double score) {
    // The score may be a fraction, as the mean is placed by the same rule. With 6 scores to a bar,
    // the lowest score stands 0.5 / 6 of a bar's width in from the bar's left edge.
    return plotLeft + 1 + (score - axis.low + 0.5) / width * barWidth;
  };
  const auto yOfCount = [&](double count) {
    // SVG's y grows downwards, so a count is taken off the foot: 0 lies on plotBottom and
    // countAxis.top on plotTop.
    return plotBottom - (plotBottom - plotTop) * count / countAxis.top;
  };

  const std::string label(scaleLabel(scale));
  std::string svg = "<svg class=\"histogram\" data-scale=\"" + label + "\" viewBox=\"0 0 " +
                    svgNumber(svgWidth) + " " + svgNumber(svgHeight) + "\">\n";
  svg += "<text class=\"title\" x=\"2\" y=\"12\" font-size=\"11\" font-weight=\"bold\">" + label;
  // scaleTitlesOf puts the letter in place of a missing name, so equality means there is no name
  // and the letter would be printed twice.
  if (name != label) {
    // A long name in smaller type, so that the longest a scales file allows fits the width.
    const std::string size = utf8CharacterCount(name) > 30 ? "7" : "8";
    svg += "<tspan class=\"name\" font-size=\"" + size + "\" font-weight=\"normal\" dx=\"4\">" +
           escapedHtml(name) + "</tspan>";
  }
  svg += "</text>\n";
  for (int bar = 0; bar < bars; ++bar) {
    const int count = counts[static_cast<std::size_t>(bar)];
    const double top = yOfCount(count);
    // The bar starts half a unit into its share and is a unit narrower, which leaves a gap of one
    // unit between neighbours. data-score carries the lowest score of the bar, and the tooltip
    // gives the span when a bar holds more than one.
    svg += "<rect class=\"bar\" data-score=\"" + std::to_string(axis.low + bar * width) +
           "\" data-count=\"" + std::to_string(count) + "\" x=\"" +
           svgNumber(plotLeft + 1 + bar * barWidth + 0.5) + "\" y=\"" + svgNumber(top) +
           "\" width=\"" + svgNumber(barWidth - 1) + "\" height=\"" + svgNumber(plotBottom - top) +
           "\" fill=\"#9a9a9a\" stroke=\"#000\" stroke-width=\"0.4\"><title>" +
           std::to_string(axis.low + bar * width) +
           (width > 1 ? "–" + std::to_string(axis.low + bar * width + width - 1) : "") + ": " +
           std::to_string(count) + "</title></rect>\n";
  }
  // The axes: scores along the foot, counts up the left side.
  svg += "<line class=\"score-axis\" x1=\"" + svgNumber(plotLeft) + "\" y1=\"" +
         svgNumber(plotBottom) + "\" x2=\"" + svgNumber(plotRight) + "\" y2=\"" +
         svgNumber(plotBottom) + "\" stroke=\"#000\"/>\n";
  svg += "<line class=\"count-axis\" x1=\"" + svgNumber(plotLeft) + "\" y1=\"" +
         svgNumber(plotTop) + "\" x2=\"" + svgNumber(plotLeft) + "\" y2=\"" +
         svgNumber(plotBottom) + "\" stroke=\"#000\"/>\n";
  // The top is a whole number of steps, so the last tick falls exactly on the upper end of the
  // axis.
  for (int count = 0; count <= countAxis.top; count += countAxis.step) {
    const std::string y = svgNumber(yOfCount(count));
    svg += "<line class=\"count-tick\" data-count=\"" + std::to_string(count) + "\" x1=\"" +
           svgNumber(plotLeft - 2.5) + "\" y1=\"" + y + "\" x2=\"" + svgNumber(plotLeft) +
           "\" y2=\"" + y + "\" stroke=\"#000\" stroke-width=\"0.6\"/>\n";
    // The y of an SVG text is its baseline, so the label is moved down a little to stand level
    // with its tick.
    svg += "<text class=\"count-label\" x=\"" + svgNumber(plotLeft - 4) + "\" y=\"" +
           svgNumber(yOfCount(count) + 2.8) + "\" font-size=\"8\" text-anchor=\"end\">" +
           std::to_string(count) + "</text>\n";
  }
  for (const int tick : labelledScores(axisTicks(axis), xOfScore)) {
    svg += "<text class=\"score-label\" x=\"" + svgNumber(xOfScore(tick)) + "\" y=\"" +
           svgNumber(plotBottom + 10) + "\" font-size=\"8\" text-anchor=\"middle\">" +
           std::to_string(tick) + "</text>\n";
  }
  // A scale with no known score has no mean, and the division would be by zero; the axes and empty
  // bars are drawn all the same.
  if (known > 0) {
    // Taken from the exact scores, not from the bars, so grouping scores into wide bars does not
    // shift the mean.
    const double mean = static_cast<double>(sum) / known;
    const std::string x = svgNumber(xOfScore(mean));
    svg += "<line class=\"mean\" data-mean=\"" + svgNumber(mean) + "\" x1=\"" + x + "\" y1=\"" +
           svgNumber(plotTop - 2) + "\" x2=\"" + x + "\" y2=\"" + svgNumber(plotBottom) +
           "\" stroke=\"#000\" stroke-width=\"1.4\" stroke-dasharray=\"3 2\"/>\n";
    svg += "<text class=\"mean-label\" x=\"" + svgNumber(plotRight) +
           "\" y=\"23\" font-size=\"8\" text-anchor=\"end\">" + escapedHtml(words.mean) + " " +
           decimalText(mean, words.decimalComma) + "</text>\n";
  }
  return svg + "</svg>\n";
}

// An ISO 8601 time as a person reads it: "2026-12-23 09:15", without seconds and zone.
std::string readableTime(const std::string& time) {
  std::string text = time.substr(0, std::min<std::size_t>(time.size(), 16));
  // The length is tested before the character is read: an empty time or a date alone comes back as
  // it was.
  if (text.size() > 10 && text[10] == 'T') text[10] = ' ';
  return text;
}

// Lays out the tally's groups, where the first index is the gender (1 man, 2 woman, 0 unknown) and
// the second the age group, with 0 for an unknown age.
std::string countsTable(const GroupCounts& counts, const ReportWords& words) {
  std::string table = "<table class=\"grid counts\">\n<tr><th></th>";
  for (const std::string& group : words.ageGroups) table += "<th>" + escapedHtml(group) + "</th>";
  table += "<th>" + escapedHtml(words.unknownAge) + "</th><th>" + escapedHtml(words.total) +
           "</th></tr>\n";
  const auto addRow = [&](const std::string& label,
                          const std::array<int, ageGroupsPerGender + 1>& row) {
    table += "<tr><th class=\"row\">" + escapedHtml(label) + "</th>";
    int total = 0;
    for (int group = 1; group <= ageGroupsPerGender; ++group) {
      table += "<td>" + std::to_string(row[static_cast<std::size_t>(group)]) + "</td>";
      total += row[static_cast<std::size_t>(group)];
    }
    // Index 0, the unknown age, is added apart from the loop because its column comes after the
    // known groups, though it is first in the array. It counts towards the total.
    total += row[0];
    table += "<td>" + std::to_string(row[0]) + "</td><td>" + std::to_string(total) + "</td></tr>\n";
  };
  addRow(words.man, counts[1]);
  addRow(words.woman, counts[2]);
  std::array<int, ageGroupsPerGender + 1> all{};
  for (const auto& row : counts) {
    for (std::size_t group = 0; group < all.size(); ++group) all[group] += row[group];
  }
  // The row for an unknown gender appears only if it has a run, but the sums above take in those
  // runs regardless, so the last row agrees with the rows shown.
  if (std::any_of(counts[0].begin(), counts[0].end(), [](int count) { return count > 0; })) {
    addRow(words.unknown, counts[0]);
  }
  addRow(words.allGenders, all);
  return table + "</table>\n";
}

std::string genderWord(const StudyRun& run, const ReportWords& words) {
  if (run.gender == 1) return words.man;
  if (run.gender == 2) return words.woman;
  // For any other code the run's own text is shown. It is returned unescaped, and appendRunRow
  // escapes it.
  return run.genderText;
}

std::string foldersList(const std::vector<std::string>& folders, const StudyPageOptions& options,
                        const ReportWords& words) {
  std::string list = "<table class=\"facts folders\">\n";
  for (std::size_t i = 0; i < folders.size(); ++i) {
    // A folder's number is its place in the list plus one, the number folderNumber has already
    // written into the rows; sorting the list here would break that link.
    list += "<tr><th>" +
            escapedHtml(options.page.pseudonymous ? words.folderPseudonym : words.folder) + " " +
            std::to_string(i + 1) + "</th><td>" + escapedHtml(folders[i]) + "</td></tr>\n";
  }
  return list + "</table>\n";
}

// The runs table's columns in order: each heading with what it means, the scales' columns
// with no meaning of their own (one entry of the legend explains them all).
std::vector<LegendEntry> runsColumns(const StudyPageOptions& options, const ReportWords& words,
                                     const StudyWords& study) {
  // appendRunRow writes its cells in this same order and with the same columns left out, so a
  // column added, moved or dropped here must be changed there too.
  const bool pseudonymous = options.page.pseudonymous;
  std::vector<LegendEntry> columns;
  columns.push_back(
      {pseudonymous ? words.folderPseudonymShort : words.folderShort, study.folderMeaning});
  columns.push_back({pseudonymous ? words.pseudonym : words.answerFile,
                     pseudonymous ? study.pseudonymMeaning : study.answerFileMeaning});
  if (!pseudonymous) columns.push_back({words.name, study.nameMeaning});
  columns.push_back({words.gender, study.genderMeaning});
  columns.push_back({words.age, study.ageMeaning});
  if (!pseudonymous) columns.push_back({words.typedDate, study.typedDateMeaning});
  columns.push_back({words.items, study.itemsMeaning});
  for (int scale = 1; scale <= primaryScales; ++scale) {
    // The empty meaning is what marks a scale's column for runsTableHead and runsLegend. Any other
    // column without a meaning would be taken for a scale and would shift the names of those after
    // it.
    columns.push_back({std::string(scaleLabel(scale)), ""});
  }
  columns.push_back({words.resumedColumn, study.resumedMeaning});
  columns.push_back({words.flagsColumn, study.flagsMeaning});
  return columns;
}

// The runs table's head, up to its first row; a scale's heading carries its name as its title.
std::string runsTableHead(const StudyPageOptions& options, const ReportWords& words,
                          const StudyWords& study) {
  std::string table = "<table class=\"grid runs\">\n<thead><tr>";
  int scale = 0;
  for (const LegendEntry& column : runsColumns(options, words, study)) {
    const bool isScale = column.meaning.empty();
    // Counts the scales' columns met so far, which turns a column's place into its scale number.
    // Before the first it is 0, and the entry read with it is not used, as `isScale` is false.
    scale += isScale ? 1 : 0;
    const std::string& name = options.scaleNames[static_cast<std::size_t>(scale)];
    // The title is for a scale with a real name; one whose name is just its letter would only
    // repeat the heading.
    table += isScale && name != column.term ? "<th title=\"" + escapedHtml(name) + "\">" : "<th>";
    table += escapedHtml(column.term) + "</th>";
  }
  return table + "</tr></thead>\n<tbody>\n";
}

// A word and its meaning, as a legend's entry.
std::string legendEntry(const std::string& term, const std::string& meaning) {
  return "<dt>" + escapedHtml(term) + "</dt><dd>" + escapedHtml(meaning) + "</dd>\n";
}

// What the runs table's columns and flags mean.
std::string runsLegend(const StudyPageOptions& options, const ReportWords& words,
                       const StudyWords& study, bool linked) {
  std::string legend = "<div class=\"legends\">\n<div>\n<h3>" + escapedHtml(study.columnsHeading) +
                       "</h3>\n<dl class=\"legend columns\">\n";
  std::string scales;  // the scale letters' entry, in the place of the first
  for (const LegendEntry& column : runsColumns(options, words, study)) {
    if (!column.meaning.empty()) {
      std::string meaning = column.meaning;
      // The links stand in one column, the answer file's or, on a pseudonymous page, the
      // pseudonym's. As runsColumns gives just one of the two, the note on links is added once.
      if (linked && column.term == words.answerFile) meaning += "; " + study.pageLinkMeaning;
      if (linked && column.term == words.pseudonym) meaning += "; " + study.pageLinkMeaning;
      legend += legendEntry(column.term, meaning);
      continue;
    }
    // Once filled, `scales` also tells that the shared entry is written, so the remaining scales'
    // columns add nothing.
    if (!scales.empty()) continue;
    std::string meaning = study.scalesMeaning;
    std::string named;
    for (int scale = 1; scale <= primaryScales; ++scale) {
      const std::string label(scaleLabel(scale));
      const std::string& name = options.scaleNames[static_cast<std::size_t>(scale)];
      // Only scales with a name of their own are listed. If there are none, the meaning stands
      // without a colon and list.
      if (name == label) continue;
      named += (named.empty() ? "" : ", ") + label + " " + name;
    }
    if (!named.empty()) meaning += ": " + named;
    scales = legendEntry(std::string(scaleLabel(1)) + "–" + std::string(scaleLabel(primaryScales)),
                         meaning);
    legend += scales;
  }
  legend += "</dl>\n</div>\n<div>\n<h3>" + escapedHtml(study.flagsHeading) +
            "</h3>\n<dl class=\"legend flags\">\n";
  for (const LegendEntry& flag : flagLegend(options.page.language)) {
    legend += legendEntry(flag.term, flag.meaning);
  }
  return legend + "</dl>\n</div>\n</div>\n";
}

// A run's row of the runs table, naming its folder by its number (from 1), its answer file
// linked to `page` unless that is "".
void appendRunRow(std::string& table, const StudyRun& run, std::size_t folder,
                  const std::string& page, const StudyPageOptions& options,
                  const ReportWords& words) {
  // The cells must match the headings of runsColumns one for one, since the browser pairs them by
  // place alone and the sort script picks a cell by its heading's index.
  const bool pseudonymous = options.page.pseudonymous;
  table += "<tr><td>" + std::to_string(folder) + "</td><td class=\"text\">";
  // The page's name is escaped as well, because it stands inside a quoted attribute.
  table += page.empty() ? escapedHtml(run.run)
                        : "<a href=\"" + escapedHtml(page) + "\">" + escapedHtml(run.run) + "</a>";
  table += "</td>";
  if (!pseudonymous) table += "<td class=\"text\">" + escapedHtml(run.name) + "</td>";
  table += "<td>" + escapedHtml(genderWord(run, words)) + "</td><td>" + escapedHtml(run.ageText) +
           "</td>";
  if (!pseudonymous) table += "<td>" + escapedHtml(run.date) + "</td>";
  table += "<td>" + numberText(run.items) + "</td>";
  for (int scale = 1; scale <= primaryScales; ++scale) {
    table += "<td>" + numberText(run.normScores[scale]) + "</td>";
  }
  // `resumed` may be unknown; that and a plain no both leave the cell empty.
  table += "<td>" + std::string(run.resumed && *run.resumed ? words.yes : "") + "</td>";
  table +=
      "<td class=\"text\">" + escapedHtml(runFlags(run, options.page.language)) + "</td></tr>\n";
}

// The unfinished runs table's head, up to its first row.
std::string unfinishedTableHead(const StudyPageOptions& options, const ReportWords& words,
                                const StudyWords& study) {
  // Seven columns, or five on a pseudonymous page, which leaves out the name and the last event.
  // appendUnfinishedRow makes the same two omissions.
  const bool pseudonymous = options.page.pseudonymous;
  std::string table = "<table class=\"grid unfinished\">\n<thead><tr>";
  const auto heading = [&](const std::string& text) {
    table += "<th>" + escapedHtml(text) + "</th>";
  };
  heading(pseudonymous ? words.folderPseudonymShort : words.folderShort);
  heading(pseudonymous ? words.pseudonym : words.answerFile);
  if (!pseudonymous) heading(words.name);
  heading(study.answered);
  if (!pseudonymous) heading(study.lastEvent);
  heading(study.standing);
  heading(study.note);
  return table + "</tr></thead>\n<tbody>\n";
}

// Whether kvz --resume goes on with the run, as the journal tells.
bool resumable(const UnfinishedRun& run) {
  // Both conditions count: the journal gives no ground for refusal, and the run stopped in one of
  // the three ways listed. A void or still running run fails the second even with no refusal
  // noted.
  return run.resumeRefused.empty() &&
         (run.standing == RunStanding::brokenOff || run.standing == RunStanding::failed ||
          run.standing == RunStanding::crashed);
}

void appendUnfinishedRow(std::string& table, const UnfinishedRun& run, std::size_t folder,
                         const StudyPageOptions& options, const StudyWords& study) {
  const bool pseudonymous = options.page.pseudonymous;
  table += "<tr><td>" + std::to_string(folder) + "</td><td class=\"text\">" + escapedHtml(run.run) +
           "</td>";
  if (!pseudonymous) table += "<td class=\"text\">" + escapedHtml(run.name) + "</td>";
  // The items answered of the items given, a dash where the journal does not tell.
  std::string answered = run.itemsAnswered ? numberText(run.itemsAnswered) : "–";
  // The number of items given is added only if known: 12 answered of 40 reads "12 / 40", and
  // without the total just "12".
  if (run.items) answered += " / " + numberText(run.items);
  table += "<td>" + answered + "</td>";
  if (!pseudonymous) table += "<td>" + escapedHtml(readableTime(run.lastEvent)) + "</td>";
  table += "<td class=\"standing\">" + escapedHtml(run.ended) + "</td>";
  std::string note;
  // A void run shows its reason, if it has one. The others are told resumable or not, except a
  // running one, whose note stays empty because it has not stopped.
  if (run.standing == RunStanding::voided) {
    note = run.voidReason.empty() ? "" : study.voidReason + ": " + run.voidReason;
  } else if (resumable(run)) {
    note = study.resumable;
  } else if (run.standing != RunStanding::running) {
    note = study.notResumable;
  }
  table += "<td class=\"text\">" + escapedHtml(note) + "</td></tr>\n";
}

}  // namespace

// Gives each scale from 1 to maxScale a title that is not empty, its letter if the file names
// none. The page's functions compare title and letter to find out whether a scale is named. Entry
// 0 is left as it is, since scales count from 1.
ScaleTitles scaleTitlesOf(const ScaleNames& names) {
  ScaleTitles titles;
  for (int scale = 1; scale <= maxScale; ++scale) {
    const std::string& name = names.of[static_cast<std::size_t>(scale)].name;
    titles[static_cast<std::size_t>(scale)] = name.empty() ? std::string(scaleLabel(scale)) : name;
  }
  return titles;
}

namespace {

// The folder's number (from 1) among the folders of the page, counted in as it first comes.
std::size_t folderNumber(StudyTally& tally, const std::string& folder) {
  auto found = std::find(tally.folders.begin(), tally.folders.end(), folder);
  // A new folder goes to the end, so the numbers already written into rows stay right. insert
  // returns the new element's place, which matters because the old iterator may no longer be
  // valid.
  if (found == tally.folders.end()) found = tally.folders.insert(found, folder);
  return static_cast<std::size_t>(found - tally.folders.begin()) + 1;
}

}  // namespace

// Adds a finished run to all that the page's head sums up and appends its row to tally.rows.
// `options` should be the same for every run and for the page's head, or the rows will not fit the
// headings.
void tallyRun(StudyTally& tally, const StudyRun& run, const StudyPageOptions& options,
              const std::string& page) {
  ++tally.runs;
  // Codes other than 1 and 2, and below it age groups that are missing or out of range, go to
  // index 0, the unknown. This also keeps both indices inside the array.
  const std::size_t gender = run.gender == 1 || run.gender == 2 ? run.gender : 0;
  const std::size_t group =
      run.ageGroup && *run.ageGroup >= 1 && *run.ageGroup <= ageGroupsPerGender ? *run.ageGroup : 0;
  ++tally.groups[gender][group];
  addToItemAnalysis(tally.items, run);
  for (int scale = 1; scale <= primaryScales; ++scale) {
    // A missing score is passed over for this scale alone: the run still counts in the groups and
    // in its other scales, and `known`, the mean's divisor, stays true to `sum`.
    if (!run.normScores[scale]) continue;
    ScoreCounts& scores = tally.scores[static_cast<std::size_t>(scale)];
    ++scores.counts[*run.normScores[scale]];
    scores.sum += *run.normScores[scale];
    ++scores.known;
  }
  const NormAxis own = axisOfRun(run);
  // The axis only ever widens, so at the end it spans the axes of all runs tallied. That is one
  // reason why no histogram can be drawn before the last run is in.
  tally.axis.low = std::min(tally.axis.low, own.low);
  tally.axis.high = std::max(tally.axis.high, own.high);
  // One run with a page is enough for the legend to explain the links.
  tally.linked = tally.linked || !page.empty();
  appendRunRow(tally.rows, run, folderNumber(tally, run.folder), page, options,
               reportWords(options.page.language));
}

// Uses the same folder list as tallyRun, so a folder has one number in both tables, and one with
// unfinished runs alone is listed too.
void tallyUnfinished(StudyTally& tally, const UnfinishedRun& run, const StudyPageOptions& options) {
  ++tally.unfinished;
  for (std::size_t i = 0; i < runStandings.size(); ++i) {
    // tally.standings runs parallel to runStandings: the count at i belongs to the entry at i, and
    // studyPageMiddle reads it back in that way.
    if (runStandings[i].standing == run.standing) ++tally.standings[i];
  }
  appendUnfinishedRow(tally.unfinishedRows, run, folderNumber(tally, run.folder), options,
                      studyWords(options.page.language));
}

// Needs the finished tally, because the counts, histograms, reliability and folder list all stand
// above the rows. It ends inside the open body of the runs table, where tally.rows must follow.
std::string studyPageHead(const StudyTally& tally, const StudyPageOptions& options) {
  const ReportWords& words = reportWords(options.page.language);
  const StudyWords& study = studyWords(options.page.language);
  std::string page = pageStart(words, words.studyTitle, studyPageStyle);
  page += "<h1>" + escapedHtml(words.studyTitle) + "</h1>\n<p>" + escapedHtml(words.runCount) +
          ": <b class=\"run-count\">" + std::to_string(tally.runs) + "</b>";
  page += " · " + escapedHtml(study.unfinishedCount) + ": <b class=\"unfinished-count\">" +
          std::to_string(tally.unfinished) + "</b>";
  if (tally.unfinished > 0) {
    // The target is the heading with the id "unfinished" in studyPageMiddle.
    page += " (<a href=\"#unfinished\">" + escapedHtml(study.unfinishedSee) + "</a>)";
  }
  page += "</p>\n";
  page += "<h2>" + escapedHtml(words.countsHeading) + "</h2>\n" + countsTable(tally.groups, words);
  page += "<h2>" + escapedHtml(words.histogramsHeading) + "</h2>\n<div class=\"histograms\">\n";
  for (int scale = 1; scale <= primaryScales; ++scale) {
    page += histogramSvg(tally.scores[static_cast<std::size_t>(scale)], scale, tally.axis,
                         options.scaleNames[static_cast<std::size_t>(scale)], words);
  }
  page += "</div>\n<p class=\"legend histograms-legend\">" + escapedHtml(study.histogramsLegend) +
          "</p>\n";
  page += reliabilitySection(tally.items, options.page);
  page += "<h2>" + escapedHtml(words.runsHeading) + "</h2>\n";
  page += runsLegend(options, words, study, tally.linked);
  page += "<p class=\"legend\">" + escapedHtml(words.sortHint) + "</p>\n";
  return page + foldersList(tally.folders, options, words) + runsTableHead(options, words, study);
}

// Begins a page that holds only a runs table, without counts, histograms or legends. Rows from
// appendRunRow can follow, and studyPagePartTail then closes the table and the page.
std::string studyPagePartHead(const StudyPageOptions& options) {
  const ReportWords& words = reportWords(options.page.language);
  const StudyWords& study = studyWords(options.page.language);
  return pageStart(words, words.studyTitle, studyPageStyle) + runsTableHead(options, words, study);
}

std::string studyPagePartTail() {
  return std::string(tableEnd) + pageEnd("");
}

// Closes the runs table and starts the section on unfinished runs. With none it ends after a
// sentence and opens no table; otherwise it stops inside the open body of the second table, ready
// for tally.unfinishedRows.
std::string studyPageMiddle(const StudyTally& tally, const StudyPageOptions& options) {
  const ReportWords& words = reportWords(options.page.language);
  const StudyWords& study = studyWords(options.page.language);
  std::string page(tableEnd);
  page += "<h2 id=\"unfinished\">" + escapedHtml(study.unfinishedHeading) + "</h2>\n";
  if (tally.unfinished == 0)
    return page + "<p class=\"legend\">" + escapedHtml(study.unfinishedNone) + "</p>\n";
  page += "<dl class=\"legend standings\">\n";
  const bool czech = options.page.language == ReportLanguage::czech;
  for (std::size_t i = 0; i < runStandings.size(); ++i) {
    // Only standings that occur in this study are explained, in the order of runStandings.
    if (tally.standings[i] == 0) continue;
    const RunStandingEntry& entry = runStandings[i];
    page += legendEntry(std::string(entry.word),
                        std::string(czech ? entry.czechMeaning : entry.meaning));
  }
  return page + "</dl>\n" + unfinishedTableHead(options, words, study);
}

std::string studyPageTail(const StudyTally& tally, const StudyPageOptions& options) {
  const ReportWords& words = reportWords(options.page.language);
  // Must ask the same question as studyPageMiddle: a second table is open only if there was an
  // unfinished run.
  std::string page = tally.unfinished > 0 ? std::string(tableEnd) : std::string();
  // KVZ_VERSION has to be a string literal, as the compiler joins it to the literals on either
  // side.
  page += "<footer>" + escapedHtml(words.madeBy) + " · kvz-report " KVZ_VERSION "</footer>\n";
  return page + pageEnd(sortScript);
}

std::string studyPage(const std::vector<StudyRun>& runs,
                      const std::vector<UnfinishedRun>& unfinished,
                      const StudyPageOptions& options) {
  StudyTally tally;
  // Both loops must end before studyPageHead is called, since it prints the number of unfinished
  // runs and the folders that either loop may have added.
  for (const StudyRun& run : runs) tallyRun(tally, run, options);
  for (const UnfinishedRun& run : unfinished) tallyUnfinished(tally, run, options);
  return studyPageHead(tally, options) + tally.rows + studyPageMiddle(tally, options) +
         tally.unfinishedRows + studyPageTail(tally, options);
}
