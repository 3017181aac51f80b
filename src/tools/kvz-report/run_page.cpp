/*
 * Builds the printable HTML sheet of one run as a single string. Small helpers turn coded fields,
 * dates and paths into plain text, and the table and footer builders escape that text as they put
 * it between tags, so escaping happens once, at the tag. runPage calls the builders in the order
 * their parts stand on the paper. No state is kept between calls: the wording comes in through
 * ReportWords, and the pseudonymous option decides which identifying rows and names are left out.
 */
#include "run_page.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "html_text.h"
#include "page_style.h"
#include "platform/messages.h"
#include "profile_chart.h"
#include "record/norms_layout.h"
#include "record/run_record.h"
#include "record/scale_labels.h"

namespace {

// The class names tie this sheet to the markup written below (facts, blank, further, quality,
// notes, signature), so a rename has to be made in both places. In print the body is a flex column
// in which .notes alone may grow or shrink, down to 10mm; everything else keeps its own height.
constexpr std::string_view runPageStyle = R"css(
body { font-size: 8.5pt; line-height: 1.25; }
h1 { font-size: 13pt; margin: 0 0 1.5mm; }
h2 { font-size: 9.5pt; margin: 2.5mm 0 1mm; }
svg.profile { width: 100%; height: auto; }
table.facts { width: 100%; }
table.facts th { width: 27mm; }
table.facts td, table.facts th { padding-top: 0.3mm; padding-bottom: 0.3mm; }
.blank { display: inline-block; min-width: 55mm; border-bottom: 0.25mm solid #000;
  height: 3.6mm; }
table.further { width: 100%; }
table.further th, table.further td { border: 0.2mm solid #999; padding: 0.3mm 1.4mm; }
table.further th { background: #eee; text-align: left; }
table.further td.score { text-align: center; width: 13mm; }
table.further td.label { font-weight: bold; width: 10mm; }
ul.quality { columns: 2; column-gap: 6mm; font-size: 8pt; }
table.grid.times th, table.grid.times td { padding: 0.3mm 0.2mm; font-size: 7.5pt; }
.notes { border: 0.25mm solid #000; height: 30mm; margin-top: 1mm; }
@media print {
  /* The page's height, a little short of A4's inside its margins: the notes take what the
     rest leaves, so that the sheet is one page, with or without the times. */
  body { height: 275mm; display: flex; flex-direction: column; }
  body > * { flex: none; }
  .notes { flex: 1 1 auto; height: auto; min-height: 10mm; }
}
.signature { display: flex; gap: 10mm; margin-top: 5mm; }
.signature span { flex: 1 1 0; border-top: 0.25mm solid #000; padding-top: 0.5mm;
  font-size: 8pt; color: #333; }
footer { margin-top: 2.5mm; font-size: 7pt; color: #444; border-top: 0.2mm solid #999;
  padding-top: 0.8mm; overflow-wrap: anywhere; }
)css";

// Both arguments are plain text and are escaped here. A value that is itself markup would show up
// as literal tags, so such a row has to be put together by hand, as headTables does for the
// examiner.
std::string row(const std::string& label, const std::string& value) {
  return "<tr><th>" + escapedHtml(label) + "</th><td>" + escapedHtml(value) + "</td></tr>\n";
}

// Codes other than 1 and 2 fall back to the run's own text for the gender, which may say more than
// "unknown" would.
std::string genderOf(const StudyRun& run, const ReportWords& words) {
  if (run.gender == 1) return words.man;
  if (run.gender == 2) return words.woman;
  return run.genderText;
}

// The norms block the run's scores come from: "women 20–24".
std::string normGroupOf(const StudyRun& run, const ReportWords& words) {
  // The tests run from left to right, so the age group is dereferenced only once it is known to be
  // there. Groups count from 1 to ageGroupsPerGender while the words count from 0: group 1 reads
  // ageGroups[0]. The range test keeps that index inside the list, as long as the words hold an
  // entry for each group.
  if ((run.gender != 1 && run.gender != 2) || !run.ageGroup || *run.ageGroup < 1 ||
      *run.ageGroup > ageGroupsPerGender) {
    return words.unknown;
  }
  return (run.gender == 1 ? words.men : words.women) + " " +
         words.ageGroups[static_cast<std::size_t>(*run.ageGroup - 1)];
}

// The field is text, so the comparison is exact: "1" becomes yes and "2" no, while anything else,
// the empty string included, is shown as it stands.
std::string biologistOf(const StudyRun& run, const ReportWords& words) {
  if (run.biologist == "1") return words.yes;
  if (run.biologist == "2") return words.no;
  return run.biologist;
}

std::string dateText(int year, int month, int day, const ReportWords& words) {
  // The month indexes the list of names, so one outside 1 to 12 must stop here; the year alone is
  // then given. The day is not checked.
  if (month < 1 || month > 12) return std::to_string(year);
  const std::string& name = words.months[static_cast<std::size_t>(month - 1)];
  // The decimal comma doubles as the mark of the Czech date form, with a full stop after the day:
  // 26, 12, 2026 gives "26. prosince 2026", and without the comma the day stands bare.
  if (words.decimalComma) {
    return std::to_string(day) + ". " + name + " " + std::to_string(year);
  }
  return std::to_string(day) + " " + name + " " + std::to_string(year);
}

// An ISO 8601 time as a person reads it: "23. prosince 2026 9:15"; the text itself when it is
// not one.
std::string readableTime(const std::string& time, const ReportWords& words) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  // "2026-12-23T09:15" is exactly 16 characters, the shortest text accepted, and all five numbers
  // must be read. Seconds or a zone after the minutes are ignored, and the hour is shown as
  // written, with no conversion to local time.
  if (time.size() < 16 ||
      std::sscanf(time.c_str(), "%4d-%2d-%2dT%2d:%2d", &year, &month, &day, &hour, &minute) != 5) {
    return time;
  }
  // Only the minutes get their leading zero back, the hour stays bare: 09:05 is read as 9 and 5
  // and comes out as "9:05".
  const std::string minutes = (minute < 10 ? "0" : "") + std::to_string(minute);
  return dateText(year, month, day, words) + " " + std::to_string(hour) + ":" + minutes;
}

std::string orUnknown(const std::string& text, const ReportWords& words) {
  return text.empty() ? words.unknown : text;
}

// Two tables set side by side by the "columns" wrapper. With pseudonyms the name and the typed
// date are left out, not blanked, so the rows close up; a run without a start time likewise has no
// row for the day of testing.
std::string headTables(const StudyRun& run, const ReportWords& words, const PageOptions& options,
                       const std::string& printedOn) {
  std::string left = "<table class=\"facts\">\n";
  if (!options.pseudonymous) left += row(words.name, run.name);
  left += row(words.gender, genderOf(run, words));
  left += row(words.age, run.ageText);
  left += row(words.normGroup, normGroupOf(run, words));
  left += row(words.biologist, biologistOf(run, words));
  left += "</table>\n";

  std::string right = "<table class=\"facts\">\n";
  if (!run.started.empty()) right += row(words.testedOn, readableTime(run.started, words));
  if (!options.pseudonymous) right += row(words.typedDate, run.date);
  right += row(words.printedOn, printedOn);
  // Not made with row(), since the value may be the span that draws the line to fill by hand, and
  // row() would escape it. A given name is plain text and is escaped here.
  right += "<tr><th>" + escapedHtml(words.examiner) + "</th><td>" +
           (options.examiner.empty() ? std::string("<span class=\"blank\"></span>")
                                     : escapedHtml(options.examiner)) +
           "</td></tr>\n";
  right += "</table>\n";
  return "<div class=\"columns\">\n" + left + right + "</div>\n";
}

// A table of scales: a row of labels, then one row per line of values.
std::string scaleTable(
    int first, int last, const ReportWords& words,
    const std::vector<std::pair<std::string, const std::array<std::optional<int>, maxScale + 1>*>>&
        lines,
    std::string_view cssClass = "grid") {
  // The value arrays are indexed by the scale number itself, hence their maxScale + 1 slots, with
  // slot 0 unused by the ranges asked for here. The lines hold pointers into the run, which must
  // outlive the call.
  std::string table = "<table class=\"" + std::string(cssClass) + "\">\n<tr><th class=\"row\">" +
                      escapedHtml(words.scale) + "</th>";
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

// The further scales X and T1 to T11 with their names and raw scores, in two columns side by
// side; without names, the labels over their scores in one grid.
std::string furtherTable(const StudyRun& run, const ReportWords& words, const ScaleNames& names) {
  // One name among the further scales is enough for the table with names; a scale without one then
  // has an empty name cell.
  bool named = false;
  for (int scale = primaryScales + 1; scale <= maxScale; ++scale) {
    named = named || !names.of[static_cast<std::size_t>(scale)].name.empty();
  }
  if (!named) {
    return scaleTable(primaryScales + 1, maxScale, words, {{words.rawScore, &run.rawScores}});
  }
  constexpr int further = maxScale - primaryScales;
  // Rounded up, so that an odd count puts the extra scale in the left column. The twelve scales X
  // and T1 to T11 give (12 + 1) / 2 = 6 rows.
  constexpr int rows = (further + 1) / 2;
  const auto cells = [&](int scale) {
    const auto slot = static_cast<std::size_t>(scale);
    return "<td class=\"label\">" + escapedHtml(scaleLabel(scale)) + "</td><td>" +
           escapedHtml(names.of[slot].name) + "</td><td class=\"score\">" +
           numberText(run.rawScores[slot]) + "</td>";
  };
  const std::string heading = "<th>" + escapedHtml(words.scale) + "</th><th>" +
                              escapedHtml(words.nameColumn) + "</th><th>" +
                              escapedHtml(words.rawShort) + "</th>";
  std::string table = "<table class=\"further\">\n<tr>" + heading + heading + "</tr>\n";
  for (int i = 0; i < rows; ++i) {
    // The table is filled down the columns: row 0 pairs the first further scale with the seventh,
    // row 5 the sixth with the twelfth. The test against maxScale leaves the right half out of the
    // last row when the count is odd.
    const int first = primaryScales + 1 + i;
    table +=
        "<tr>" + cells(first) + (first + rows <= maxScale ? cells(first + rows) : "") + "</tr>\n";
  }
  return table + "</table>\n";
}

// In a pseudonymous run the run and folder fields already hold pseudonyms, so only the labels
// change and the folder is printed whole; a real folder is cut to its last two parts. The version
// piece is the one recorded with the run, while KVZ_VERSION is this program's own. It is joined to
// its neighbours at compile time and so must be a string literal.
std::string footerOf(const StudyRun& run, const ReportWords& words, bool pseudonymous) {
  const auto piece = [&](const std::string& label, const std::string& value) {
    return escapedHtml(label) + ": " + escapedHtml(value);
  };
  std::string foot = piece(pseudonymous ? words.pseudonym : words.answerFileShort, run.run) +
                     " · " + piece(words.itemsShort, orUnknown(run.itemFile, words)) + " · " +
                     piece(words.instructionsShort, orUnknown(run.instructionFile, words)) + " · " +
                     piece(words.normsShort, orUnknown(run.normsFile, words)) + " · " +
                     piece(words.kvzShort, orUnknown(run.version, words)) + " · " +
                     piece(pseudonymous ? words.folderPseudonymShort : words.folderShort,
                           pseudonymous ? run.folder : shortFolder(run.folder)) +
                     " · " + escapedHtml(words.madeBy) + " (kvz-report " KVZ_VERSION ")";
  return "<footer>" + foot + "</footer>\n";
}

}  // namespace

std::string pageNameOf(const std::string& run) {
  std::string name = run;
  for (char& c : name) {
    // In a link "%" begins an escape, so a file name that kept it would have to be encoded
    // wherever the page is linked.
    if (c == '%') c = '-';
  }
  return name + ".html";
}

std::string shortFolder(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t last = path.rfind('/');
  // A slash at 0 also has to stop here, because last - 1 would wrap round to the largest index.
  if (last == std::string::npos || last == 0) return path;
  // For "/data/lab-1/2026" the last slash is at 11 and the one before at 5, which gives
  // "…/lab-1/2026". "/lab-1/2026" has that slash at 0 and "lab-1/2026" has none: both are short
  // enough to be returned whole.
  const std::size_t before = path.rfind('/', last - 1);
  if (before == std::string::npos || before == 0) return path;
  return "…" + path.substr(before);
}

std::string printingDate(ReportLanguage language) {
  const std::time_t now = std::time(nullptr);
  const std::tm* local = std::localtime(&now);
  // When the clock cannot be turned into local time the date is empty. Below, tm_year counts from
  // 1900 and tm_mon from 0, while dateText wants the full year and months from 1.
  if (local == nullptr) return {};
  return dateText(local->tm_year + 1900, local->tm_mon + 1, local->tm_mday, reportWords(language));
}

std::string runPage(const StudyRun& run, const PageOptions& options, const ScaleNames& names,
                    const std::string& printedOn) {
  const ReportWords& words = reportWords(options.language);
  // The pseudonym goes into the title only; the heading on the sheet then shows no name at all,
  // and the pseudonym is printed again in the footer.
  const std::string title =
      words.profileTitle + (options.pseudonymous ? " " + run.run : " – " + run.name);
  std::string page = pageStart(words, title, runPageStyle);
  page += "<h1>" + escapedHtml(words.profileTitle) +
          (options.pseudonymous ? "" : ": " + escapedHtml(run.name)) + "</h1>\n";
  page += headTables(run, words, options, printedOn);

  // The chart and the legend under it both take their figures from this one axis, so the band
  // described in words is worked out from the axis that is drawn.
  const NormAxis axis = axisOfRun(run);
  page += "<h2>" + escapedHtml(words.profileHeading) + "</h2>\n";
  page += profileSvg(run, axis, words, names);
  const AverageBand band = averageBandOf(axis);
  // The sten legend is a fixed text. The other has four places to fill, in this order: the axis
  // ends, then the edges of the average band, written with the language's decimal mark.
  page +=
      "<p class=\"legend\">" +
      escapedHtml(isStenAxis(axis) ? words.stenLegend
                                   : filled(words.normLegend,
                                            {std::to_string(axis.low), std::to_string(axis.high),
                                             decimalText(band.low, words.decimalComma),
                                             decimalText(band.high, words.decimalComma)})) +
      "</p>\n";

  page += "<h2>" + escapedHtml(words.furtherHeading) + "</h2>\n";
  page += furtherTable(run, words, names);
  // Stays empty for a class other than 1 or 2, and the figure itself is then printed in place of a
  // word.
  std::string speed;
  if (run.speedClass == 1) speed = words.fast;
  if (run.speedClass == 2) speed = words.slow;
  page += "<p class=\"legend\">" + escapedHtml(words.totalTime) + ": " +
          numberText(run.totalSeconds) + " s · " + escapedHtml(words.speedClass) + ": " +
          escapedHtml(speed.empty() ? numberText(run.speedClass) : speed) + "</p>\n";

  if (options.times) {
    page += "<h2>" + escapedHtml(words.timesHeading) + "</h2>\n";
    page += scaleTable(1, maxScale, words, {{words.seconds, &run.scaleSeconds}}, "grid times");
  }

  page += "<h2>" + escapedHtml(words.qualityHeading) + "</h2>\n<ul class=\"quality\">\n";
  for (const QualityLine& line : qualityLines(run, options.language)) {
    // The std::string is needed: the literal and the result of the choice are both character
    // pointers, which cannot be added.
    page += std::string("<li") + (line.notable ? " class=\"notable\"" : "") + ">" +
            escapedHtml(line.text) + "</li>\n";
  }
  page += "</ul>\n";
  page += "<h2>" + escapedHtml(words.notesHeading) + "</h2>\n<div class=\"notes\"></div>\n";
  page += "<div class=\"signature\"><span>" + escapedHtml(words.dateLine) + "</span><span>" +
          escapedHtml(words.signature) + "</span></div>\n";
  page += footerOf(run, words, options.pseudonymous);
  page += pageEnd("");
  return page;
}
