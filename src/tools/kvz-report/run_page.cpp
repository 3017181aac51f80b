#include "run_page.h"

#include <algorithm>

#include "html_text.h"
#include "page_style.h"
#include "profile_chart.h"
#include "record/norms_layout.h"
#include "record/run_record.h"
#include "record/scale_labels.h"

namespace {

constexpr std::string_view runPageStyle = R"css(
svg.profile { width: 100%; height: auto; max-height: 100mm; }
table.facts.folder td { font-size: 8.5pt; }
table.facts { width: 100%; }
table.facts th { width: 30mm; }
.times { flex-direction: column; gap: 1.5mm; }
)css";

std::string row(const std::string& label, const std::string& value) {
  return "<tr><th>" + escapedHtml(label) + "</th><td>" + escapedHtml(value) + "</td></tr>\n";
}

std::string genderOf(const StudyRun& run, const ReportWords& words) {
  if (run.gender == 1) return words.man;
  if (run.gender == 2) return words.woman;
  return run.genderText;
}

std::string ageOf(const StudyRun& run, const ReportWords& words) {
  std::string text = run.ageText;
  if (run.ageGroup && *run.ageGroup >= 1 && *run.ageGroup <= ageGroupsPerGender) {
    text += " (" + words.ageGroup + " " +
            words.ageGroups[static_cast<std::size_t>(*run.ageGroup - 1)] + ")";
  }
  return text;
}

std::string biologistOf(const StudyRun& run, const ReportWords& words) {
  if (run.biologist == "1") return words.yes;
  if (run.biologist == "2") return words.no;
  return run.biologist;
}

// An ISO 8601 time as a person reads it: "2026-12-23 09:15:02", without fraction and zone.
std::string readableTime(const std::string& time) {
  std::string text = time.substr(0, std::min<std::size_t>(time.size(), 19));
  if (text.size() > 10 && text[10] == 'T') text[10] = ' ';
  return text;
}

std::string orUnknown(const std::string& text, const ReportWords& words) {
  return text.empty() ? words.unknown : text;
}

std::string factsTables(const StudyRun& run, const ReportWords& words, bool pseudonymous) {
  std::string left = "<table class=\"facts\">\n";
  if (!pseudonymous) left += row(words.name, run.name);
  left += row(words.gender, genderOf(run, words));
  left += row(words.age, ageOf(run, words));
  left += row(words.biologist, biologistOf(run, words));
  if (!pseudonymous) left += row(words.typedDate, run.date);
  if (!run.started.empty()) left += row(words.started, readableTime(run.started));
  left += "</table>\n";

  std::string right = "<table class=\"facts\">\n";
  right += row(words.items, numberText(run.items).empty() ? words.unknown : numberText(run.items));
  right += row(words.version, orUnknown(run.version, words));
  right += row(words.itemFile, orUnknown(run.itemFile, words));
  right += row(words.instructionFile, orUnknown(run.instructionFile, words));
  right += row(words.normsFile, orUnknown(run.normsFile, words));
  right += row(pseudonymous ? words.pseudonym : words.answerFile, run.run);
  right += "</table>\n";
  // The folder across the page's width: a long path takes a line or two, not a column's many.
  const std::string folder = "<table class=\"facts folder\">\n" +
                             row(pseudonymous ? words.folderPseudonym : words.folder, run.folder) +
                             "</table>\n";
  return "<div class=\"columns\">\n" + left + right + "</div>\n" + folder;
}

// A table of scales: a row of labels, then one row per line of values.
std::string scaleTable(
    int first, int last, const ReportWords& words,
    const std::vector<std::pair<std::string, const std::array<std::optional<int>, maxScale + 1>*>>&
        lines) {
  std::string table =
      "<table class=\"grid\">\n<tr><th class=\"row\">" + escapedHtml(words.scale) + "</th>";
  for (int scale = first; scale <= last; ++scale) {
    table += "<th>" + escapedHtml(scaleLabel(scale)) + "</th>";
  }
  table += "</tr>\n";
  for (const auto& [label, values] : lines) {
    table += "<tr><th class=\"row\">" + escapedHtml(label) + "</th>";
    for (int scale = first; scale <= last; ++scale) {
      table += "<td>" + numberText((*values)[static_cast<std::size_t>(scale)]) + "</td>";
    }
    table += "</tr>\n";
  }
  return table + "</table>\n";
}

}  // namespace

std::string pageNameOf(const std::string& run) {
  std::string name = run;
  for (char& c : name) {
    if (c == '%') c = '-';
  }
  return name + ".html";
}

std::string runPage(const StudyRun& run, const PageOptions& options) {
  const ReportWords& words = reportWords(options.language);
  const std::string title =
      words.profileTitle + (options.pseudonymous ? " " + run.run : " – " + run.name);
  std::string page = pageStart(words, title, runPageStyle);
  page += "<h1>" + escapedHtml(words.profileTitle) +
          (options.pseudonymous ? "" : ": " + escapedHtml(run.name)) + "</h1>\n";
  page += factsTables(run, words, options.pseudonymous);

  const NormAxis axis = axisOfRun(run);
  page += "<h2>" + escapedHtml(words.profileHeading) + "</h2>\n";
  page += profileSvg(run, axis, words);
  const AverageBand band = averageBandOf(axis);
  page += "<p class=\"legend\"><span class=\"swatch\"></span> " + escapedHtml(words.averageBand) +
          " " + decimalText(band.low, words.decimalComma) + "–" +
          decimalText(band.high, words.decimalComma) + " · " + escapedHtml(words.profileNote) +
          "</p>\n";

  page += "<h2>" + escapedHtml(words.furtherHeading) + "</h2>\n";
  page += scaleTable(primaryScales + 1, maxScale, words, {{words.rawScore, &run.rawScores}});

  page += "<h2>" + escapedHtml(words.timesHeading) + "</h2>\n";
  page += "<div class=\"columns times\">\n" +
          scaleTable(1, primaryScales, words, {{words.seconds, &run.scaleSeconds}});
  page += scaleTable(primaryScales + 1, maxScale, words, {{words.seconds, &run.scaleSeconds}}) +
          "</div>\n";
  std::string speed;
  if (run.speedClass == 1) speed = words.fast;
  if (run.speedClass == 2) speed = words.slow;
  page += "<p class=\"legend\">" + escapedHtml(words.totalTime) + ": " +
          numberText(run.totalSeconds) + " s · " + escapedHtml(words.speedClass) + ": " +
          escapedHtml(speed.empty() ? numberText(run.speedClass) : speed) + "</p>\n";

  page += "<h2>" + escapedHtml(words.qualityHeading) + "</h2>\n<ul class=\"quality\">\n";
  for (const QualityLine& line : qualityLines(run, options.language)) {
    page += std::string("<li") + (line.notable ? " class=\"notable\"" : "") + ">" +
            escapedHtml(line.text) + "</li>\n";
  }
  page +=
      "</ul>\n<footer>" + escapedHtml(words.madeBy) + " · kvz-report " KVZ_VERSION "</footer>\n";
  page += pageEnd("");
  return page;
}
