#include "study_page.h"

#include <algorithm>
#include <array>

#include "html_text.h"
#include "page_style.h"
#include "profile_chart.h"
#include "record/norms_layout.h"
#include "record/run_record.h"
#include "record/scale_labels.h"

namespace {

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
table.counts { width: auto; }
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

std::string histogramSvg(const ScoreCounts& tally, int scale, const NormAxis& axis,
                         const ReportWords& words) {
  const int scores = axis.high - axis.low + 1;
  const int width = (scores + maxBars - 1) / maxBars;
  const int bars = (scores + width - 1) / width;
  std::vector<int> counts(static_cast<std::size_t>(bars), 0);
  const long long sum = tally.sum;
  const int known = tally.known;
  for (const auto& [score, count] : tally.counts) {
    counts[static_cast<std::size_t>((score - axis.low) / width)] += count;
  }
  const int most = std::max(1, *std::max_element(counts.begin(), counts.end()));
  constexpr double left = 6, right = 214, top = 16, bottom = 76, svgWidth = 220, svgHeight = 92;
  const double barWidth = (right - left) / bars;
  // A score's place: the middle of its bar.
  const auto xOfScore = [&](double score) {
    return left + ((score - axis.low) / width + 0.5) * barWidth;
  };

  const std::string label(scaleLabel(scale));
  std::string svg = "<svg class=\"histogram\" data-scale=\"" + label + "\" viewBox=\"0 0 " +
                    svgNumber(svgWidth) + " " + svgNumber(svgHeight) + "\">\n";
  svg += "<text x=\"" + svgNumber(left) + "\" y=\"11\" font-size=\"11\" font-weight=\"bold\">" +
         label + "</text>\n";
  for (int bar = 0; bar < bars; ++bar) {
    const int count = counts[static_cast<std::size_t>(bar)];
    const double height = (bottom - top) * count / most;
    svg += "<rect class=\"bar\" data-score=\"" + std::to_string(axis.low + bar * width) +
           "\" data-count=\"" + std::to_string(count) + "\" x=\"" +
           svgNumber(left + bar * barWidth + 0.5) + "\" y=\"" + svgNumber(bottom - height) +
           "\" width=\"" + svgNumber(barWidth - 1) + "\" height=\"" + svgNumber(height) +
           "\" fill=\"#9a9a9a\" stroke=\"#000\" stroke-width=\"0.4\"><title>" +
           std::to_string(axis.low + bar * width) +
           (width > 1 ? "–" + std::to_string(axis.low + bar * width + width - 1) : "") + ": " +
           std::to_string(count) + "</title></rect>\n";
  }
  svg += "<line x1=\"" + svgNumber(left) + "\" y1=\"" + svgNumber(bottom) + "\" x2=\"" +
         svgNumber(right) + "\" y2=\"" + svgNumber(bottom) + "\" stroke=\"#000\"/>\n";
  for (const int tick : axisTicks(axis)) {
    svg += "<text x=\"" + svgNumber(xOfScore(tick)) + "\" y=\"" + svgNumber(bottom + 11) +
           "\" font-size=\"9\" text-anchor=\"middle\">" + std::to_string(tick) + "</text>\n";
  }
  if (known > 0) {
    const double mean = static_cast<double>(sum) / known;
    const std::string x = svgNumber(xOfScore(mean));
    svg += "<line class=\"mean\" data-mean=\"" + svgNumber(mean) + "\" x1=\"" + x + "\" y1=\"" +
           svgNumber(top - 2) + "\" x2=\"" + x + "\" y2=\"" + svgNumber(bottom) +
           "\" stroke=\"#000\" stroke-width=\"1.4\" stroke-dasharray=\"3 2\"/>\n";
    svg += "<text x=\"" + svgNumber(right) + "\" y=\"11\" font-size=\"10\" text-anchor=\"end\">" +
           escapedHtml(words.mean) + " " + decimalText(mean, words.decimalComma) + "</text>\n";
  }
  return svg + "</svg>\n";
}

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
    total += row[0];
    table += "<td>" + std::to_string(row[0]) + "</td><td>" + std::to_string(total) + "</td></tr>\n";
  };
  addRow(words.man, counts[1]);
  addRow(words.woman, counts[2]);
  std::array<int, ageGroupsPerGender + 1> all{};
  for (const auto& row : counts) {
    for (std::size_t group = 0; group < all.size(); ++group) all[group] += row[group];
  }
  if (std::any_of(counts[0].begin(), counts[0].end(), [](int count) { return count > 0; })) {
    addRow(words.unknown, counts[0]);
  }
  addRow(words.allGenders, all);
  return table + "</table>\n";
}

std::string genderWord(const StudyRun& run, const ReportWords& words) {
  if (run.gender == 1) return words.man;
  if (run.gender == 2) return words.woman;
  return run.genderText;
}

std::string foldersList(const std::vector<std::string>& folders, const PageOptions& options,
                        const ReportWords& words) {
  std::string list = "<table class=\"facts folders\">\n";
  for (std::size_t i = 0; i < folders.size(); ++i) {
    list += "<tr><th>" + escapedHtml(options.pseudonymous ? words.folderPseudonym : words.folder) +
            " " + std::to_string(i + 1) + "</th><td>" + escapedHtml(folders[i]) + "</td></tr>\n";
  }
  return list + "</table>\n";
}

// The runs table's head, up to its first row.
std::string runsTableHead(const PageOptions& options, const ReportWords& words) {
  std::string table = "<table class=\"grid runs\">\n<thead><tr>";
  const auto heading = [&](const std::string& text) {
    table += "<th>" + escapedHtml(text) + "</th>";
  };
  heading(options.pseudonymous ? words.folderPseudonymShort : words.folderShort);
  heading(options.pseudonymous ? words.pseudonym : words.answerFile);
  if (!options.pseudonymous) heading(words.name);
  heading(words.gender);
  heading(words.age);
  if (!options.pseudonymous) heading(words.typedDate);
  heading(words.items);
  for (int scale = 1; scale <= primaryScales; ++scale) heading(std::string(scaleLabel(scale)));
  heading(words.resumedColumn);
  heading(words.flagsColumn);
  return table + "</tr></thead>\n<tbody>\n";
}

// A run's row of the runs table, naming its folder by its number (from 1).
void appendRunRow(std::string& table, const StudyRun& run, std::size_t folder,
                  const PageOptions& options, const ReportWords& words) {
  table += "<tr><td>" + std::to_string(folder) + "</td><td class=\"text\">" + escapedHtml(run.run) +
           "</td>";
  if (!options.pseudonymous) table += "<td class=\"text\">" + escapedHtml(run.name) + "</td>";
  table += "<td>" + escapedHtml(genderWord(run, words)) + "</td><td>" + escapedHtml(run.ageText) +
           "</td>";
  if (!options.pseudonymous) table += "<td>" + escapedHtml(run.date) + "</td>";
  table += "<td>" + numberText(run.items) + "</td>";
  for (int scale = 1; scale <= primaryScales; ++scale) {
    table += "<td>" + numberText(run.normScores[scale]) + "</td>";
  }
  table += "<td>" + std::string(run.resumed && *run.resumed ? words.yes : "") + "</td>";
  table += "<td class=\"text\">" + escapedHtml(qualityFlagsShort(run, options.language)) +
           "</td></tr>\n";
}

}  // namespace

void tallyRun(StudyTally& tally, const StudyRun& run, const PageOptions& options) {
  ++tally.runs;
  const std::size_t gender = run.gender == 1 || run.gender == 2 ? run.gender : 0;
  const std::size_t group =
      run.ageGroup && *run.ageGroup >= 1 && *run.ageGroup <= ageGroupsPerGender ? *run.ageGroup : 0;
  ++tally.groups[gender][group];
  for (int scale = 1; scale <= primaryScales; ++scale) {
    if (!run.normScores[scale]) continue;
    ScoreCounts& scores = tally.scores[static_cast<std::size_t>(scale)];
    ++scores.counts[*run.normScores[scale]];
    scores.sum += *run.normScores[scale];
    ++scores.known;
  }
  const NormAxis own = axisOfRun(run);
  tally.axis.low = std::min(tally.axis.low, own.low);
  tally.axis.high = std::max(tally.axis.high, own.high);
  auto folder = std::find(tally.folders.begin(), tally.folders.end(), run.folder);
  if (folder == tally.folders.end()) folder = tally.folders.insert(folder, run.folder);
  appendRunRow(tally.rows, run, static_cast<std::size_t>(folder - tally.folders.begin()) + 1,
               options, reportWords(options.language));
}

std::string studyPageHead(const StudyTally& tally, const PageOptions& options) {
  const ReportWords& words = reportWords(options.language);
  std::string page = pageStart(words, words.studyTitle, studyPageStyle);
  page += "<h1>" + escapedHtml(words.studyTitle) + "</h1>\n<p>" + escapedHtml(words.runCount) +
          ": <b class=\"run-count\">" + std::to_string(tally.runs) + "</b></p>\n";
  page += "<h2>" + escapedHtml(words.countsHeading) + "</h2>\n" + countsTable(tally.groups, words);
  page += "<h2>" + escapedHtml(words.histogramsHeading) + "</h2>\n<div class=\"histograms\">\n";
  for (int scale = 1; scale <= primaryScales; ++scale) {
    page += histogramSvg(tally.scores[static_cast<std::size_t>(scale)], scale, tally.axis, words);
  }
  page += "</div>\n";
  page += "<h2>" + escapedHtml(words.runsHeading) + "</h2>\n<p class=\"legend\">" +
          escapedHtml(words.sortHint) + "</p>\n";
  return page + foldersList(tally.folders, options, words) + runsTableHead(options, words);
}

std::string studyPagePartHead(const PageOptions& options) {
  const ReportWords& words = reportWords(options.language);
  return pageStart(words, words.studyTitle, studyPageStyle) + runsTableHead(options, words);
}

std::string studyPageTail(const PageOptions& options) {
  const ReportWords& words = reportWords(options.language);
  std::string page = "</tbody>\n</table>\n";
  page += "<footer>" + escapedHtml(words.madeBy) + " · kvz-report " KVZ_VERSION "</footer>\n";
  return page + pageEnd(sortScript);
}

std::string studyPage(const std::vector<StudyRun>& runs, const PageOptions& options) {
  StudyTally tally;
  for (const StudyRun& run : runs) tallyRun(tally, run, options);
  return studyPageHead(tally, options) + tally.rows + studyPageTail(options);
}
